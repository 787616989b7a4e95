#pragma once

// The sample business that velmora-local-service serves: "Duka la Mama Neema",
// a small shop in Dar es Salaam, as the app sees it under /api/app/.
// A device token is signed in once it signs in as a sample member (by
// password, with the e-mail code when asked, or through the site's stand-in
// "auth/google" page), until it signs out. A new completed payment (and an
// unread notification about it) arrives every `paymentEvery` after the
// business is made. It has no pay address until one is chosen, and its event
// tickets include K7Q2M9XW4TRA: the link "<site>/t/K7Q2M9XW4TRA" checks that
// ticket in once, then says it was used. Its three events ("events") show
// their ticket types and buyers ("events/view", buyers searched by name),
// and the sales switch ("events/sales") keeps its state.
//
// A sale ("request/*") waits for the customer's PIN once a prompt went to
// their phone and is paid `saleWait` later, as a payment of the business; a
// prompt to 0700 000 000 fails, and amounts below TSh 100 are refused.
//
// About six weeks of payments and three refunds are there from the start, a
// few of them today. `delay`, when given, holds each answer back for as long
// as it says (slow answers for tests and for trying the app by hand).
//
// The paths it answers are the route table in sample/routes.cpp; a screen
// that calls a new path adds its route there.

#include "local_service.h"

#include <chrono>
#include <functional>

namespace velmora::local {

using Delay = std::function<std::chrono::milliseconds(const Request &)>;

// With `signInEveryToken`, every device token "app/hello" issues starts
// signed in as the owner, so that a fresh app reaches the dashboard at once.
Fallback sampleBusiness(std::chrono::milliseconds paymentEvery = std::chrono::seconds(40),
                        std::chrono::milliseconds saleWait = std::chrono::seconds(6), Delay delay = {},
                        bool signInEveryToken = false);

} // namespace velmora::local
