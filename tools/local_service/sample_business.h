#pragma once

// The sample business that velmora-local-service serves: "Duka la Mama Neema",
// a small shop in Dar es Salaam, as the app sees it under /api/app/.
// A device token is signed in once it signs in as a sample member (by
// password, with the e-mail code when asked, or through the site's stand-in
// "auth/google" page), until it signs out. A new completed payment (and an
// unread notification about it) arrives every `paymentEvery` after the
// business is made. It has no pay address until one is chosen, and its event
// tickets include K7Q2M9XW4TRA: the link "<site>/t/K7Q2M9XW4TRA" checks that
// ticket in once, then says it was used.
//
// The paths it answers are the route table in sample_business.cpp; a screen
// that calls a new path adds its route there.

#include "local_service.h"

#include <chrono>

namespace velmora::local {

Fallback sampleBusiness(std::chrono::milliseconds paymentEvery = std::chrono::seconds(40));

} // namespace velmora::local
