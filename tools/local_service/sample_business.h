#pragma once

// The sample business that velmora-local-service serves: "Duka la Mama Neema",
// a small shop in Dar es Salaam, as the app sees it under /api/app/.
// A device token is signed in once it signs in as a sample member (by
// password, with the e-mail code when asked, or through the site's stand-in
// "auth/google" page), until it signs out. About six weeks of payments and
// three refunds are there from the start, a few of them today; a new
// completed payment (and an unread notification about it) arrives every
// `paymentEvery` after the business is made. `delay`, when given, holds
// each answer back for as long as it says (slow answers for tests and for
// trying the app by hand).
//
// The paths it answers are the route table in sample_business.cpp; a screen
// that calls a new path adds its route there.

#include "local_service.h"

#include <chrono>
#include <functional>

namespace velmora::local {

using Delay = std::function<std::chrono::milliseconds(const Request &)>;

Fallback sampleBusiness(std::chrono::milliseconds paymentEvery = std::chrono::seconds(40), Delay delay = {});

} // namespace velmora::local
