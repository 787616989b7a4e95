// Which handler answers which path, and the sample business as the local
// service's fallback.

#include "business.h"
#include "sample_business.h"

namespace velmora::local::sample {

// Method and path under /api/app/ (without the query) to the member that
// answers it, by area. A screen that calls a new path adds its line here.
const Business::Table &Business::routes()
{
    // Looks up the member for a call under /api/app/ by a pair of HTTP method and path, so one
    // path can answer two methods, as "ask" does for GET and POST. Built once on the first call;
    // every later call gets the same table. A path missing here has no handler in the sample
    // business, even if the member exists.
    static const Table table = {
        // sign-in and the settings
        {{"GET", "app/hello"}, &Business::hello},
        {{"GET", "app/me"}, &Business::me},
        {{"POST", "app/logout"}, &Business::logout},
        {{"POST", "auth/login"}, &Business::login},
        {{"POST", "auth/verify_2fa"}, &Business::verifyCode},
        {{"POST", "auth/resend_2fa"}, &Business::resendCode},
        {{"POST", "auth/google_code"}, &Business::googleCode},
        {{"POST", "settings/password"}, &Business::changePassword},
        {{"GET", "twofactor"}, &Business::twoFactor},
        {{"POST", "twofactor/action"}, &Business::twoFactorAction},
        // alerts
        {{"GET", "notifications"}, &Business::notifications},
        {{"POST", "notifications/read"}, &Business::readNotifications},
        // get paid
        {{"GET", "payments"}, &Business::payments},
        {{"GET", "qr"}, &Business::qr},
        {{"POST", "qr/save"}, &Business::saveQr},
        {{"GET", "reports"}, &Business::reports},
        {{"POST", "request/create"}, &Business::createSale},
        {{"GET", "request/status"}, &Business::saleStatus},
        {{"POST", "request/prompt"}, &Business::promptSale},
        {{"POST", "request/cancel"}, &Business::cancelSale},
        {{"GET", "payments/view"}, &Business::payment},
        {{"GET", "refunds"}, &Business::refunds},
        {{"POST", "refunds/request"}, &Business::requestRefund},
        {{"GET", "home"}, &Business::home},
        {{"POST", "home/dismiss"}, &Business::dismissAnnouncement},
        // money
        {{"GET", "withdraw"}, &Business::withdraw},
        {{"POST", "withdraw/request"}, &Business::withdrawRequest},
        {{"POST", "withdraw/instant"}, &Business::withdrawInstant},
        {{"POST", "payout/account"}, &Business::payoutAccount},
        {{"POST", "payout/schedule"}, &Business::payoutSchedule},
        {{"GET", "payouts"}, &Business::payouts},
        {{"GET", "payouts/view"}, &Business::payoutBatch},
        {{"GET", "statements"}, &Business::statements},
        {{"GET", "statements/month"}, &Business::statementMonth},
        {{"GET", "statements/checks"}, &Business::statementChecks},
        {{"POST", "statements/verify"}, &Business::statementVerify},
        {{"POST", "statements/revoke"}, &Business::statementRevoke},
        {{"GET", "ask"}, &Business::askInfo},
        {{"POST", "ask"}, &Business::askQuestion},
        // billing
        {{"GET", "invoices"}, &Business::invoices},
        {{"GET", "invoices/view"}, &Business::invoiceView},
        {{"POST", "invoices/send"}, &Business::invoiceSend},
        {{"POST", "invoices/record"}, &Business::invoiceRecord},
        {{"POST", "invoices/cancel"}, &Business::invoiceCancel},
        {{"POST", "invoices/create"}, &Business::invoiceCreate},
        {{"GET", "customers"}, &Business::customers},
        {{"POST", "customers/status"}, &Business::customerStatus},
        {{"GET", "recurring"}, &Business::recurringList},
        {{"GET", "recurring/view"}, &Business::recurringView},
        {{"POST", "recurring/action"}, &Business::recurringAction},
        {{"POST", "recurring/create"}, &Business::recurringCreate},
        {{"GET", "parts"}, &Business::parts},
        {{"POST", "parts/action"}, &Business::partsAction},
        {{"POST", "parts/create"}, &Business::partsCreate},
        {{"GET", "loyalty"}, &Business::loyalty},
        {{"GET", "loyalty/member"}, &Business::loyaltyMember},
        {{"POST", "loyalty/redeem"}, &Business::loyaltyRedeem},
        // selling
        {{"POST", "events/checkin"}, &Business::checkIn},
        {{"GET", "links"}, &Business::links},
        {{"POST", "links/create"}, &Business::linkCreate},
        {{"POST", "links/delete"}, &Business::linkDelete},
        {{"GET", "michango"}, &Business::drives},
        {{"POST", "michango/create"}, &Business::driveCreate},
        {{"GET", "michango/view"}, &Business::driveView},
        {{"POST", "michango/action"}, &Business::driveAction},
        {{"GET", "shop"}, &Business::shop},
        {{"POST", "shop/order"}, &Business::shopOrder},
        {{"POST", "shop/product_delete"}, &Business::shopProductDelete},
        {{"POST", "shop/product"}, &Business::shopProduct},
        {{"POST", "shop/settings"}, &Business::shopSettings},
        {{"GET", "events"}, &Business::eventList},
        {{"GET", "events/view"}, &Business::eventView},
        {{"POST", "events/sales"}, &Business::eventSales},
        // account
        {{"GET", "support"}, &Business::support},
        {{"GET", "support/view"}, &Business::supportView},
        {{"POST", "support/action"}, &Business::supportAction},
        {{"GET", "complaints"}, &Business::complaints},
        {{"GET", "complaints/view"}, &Business::complaintView},
        {{"POST", "complaints/reply"}, &Business::complaintReply},
        {{"GET", "team"}, &Business::team},
        {{"POST", "team/action"}, &Business::teamAction},
        {{"GET", "paysettings"}, &Business::paySettings},
        {{"POST", "paysettings/save"}, &Business::savePaySettings},
        {{"GET", "subscription"}, &Business::subscription},
        {{"GET", "documents"}, &Business::documents},
        {{"POST", "documents/upload"}, &Business::uploadDocument},
    };
    // The table is a function-local static, so the returned reference stays valid for the rest of
    // the program, and callers must not expect a fresh copy.
    return table;
}

// Method and path of a site page (without the leading "/") to its member.
const Business::Table &Business::sitePages()
{
    // Holds pages served straight off the site root rather than under /api/app/, such as the
    // Google sign-in page and the sample/... pages. Several of these are test pages for the app:
    // delays, faults and worked cases for withdraw, shop, loyalty and documents. The banner path
    // "sample/pictures/taarab.ppm" must match the picture path stored for event ev1, because
    // eventJson builds the event's image link from that stored path.
    static const Table table = {
        {{"GET", "auth/google"}, &Business::googlePage},
        {{"GET", "get-started"}, &Business::getStarted},
        {{"GET", "sample/withdraw"}, &Business::withdrawCases},
        {{"GET", "sample/pictures/taarab.ppm"}, &Business::eventPicture},
        {{"GET", "sample/delay"}, &Business::delayPage},
        {{"GET", "sample/fault"}, &Business::faultPage},
        {{"GET", "sample/picture"}, &Business::shopPicture},
        {{"GET", "sample/shop"}, &Business::shopCases},
        {{"GET", "sample/loyalty"}, &Business::loyaltyCases},
        {{"GET", "sample/documents"}, &Business::documentCases},
    };
    // Same lifetime as the routes table: one static built on first use and shared by every caller.
    return table;
}

} // namespace velmora::local::sample

namespace velmora::local {

// Builds the local service's fallback handler around a single sample business. paymentEvery and
// saleWait go to the business's constructor. delay, when set, picks a reply delay for each
// request. signInEveryToken is copied onto the business before any request can reach it.
Fallback sampleBusiness(std::chrono::milliseconds paymentEvery, std::chrono::milliseconds saleWait, Delay delay,
                        bool signInEveryToken)
{
    // Held by shared_ptr so that every copy of the returned callable works on the same business.
    // Sign-ins, sales, tickets and drives made by one call are then seen by the next.
    auto business = std::make_shared<sample::Business>(paymentEvery, saleWait);
    // Set here, before the lambda exists, so no request is ever answered with the default value.
    business->signInEveryToken = signInEveryToken;
    // The delay function is moved into the capture. The lambda owns it from here, and the caller's
    // copy is left moved-from.
    return [business, delay = std::move(delay)](const Request &request) {
        // The business first picks the handler from its route tables and builds the whole reply.
        // Only then is a delay added on top.
        Reply reply = business->answer(request);
        // An empty delay function leaves reply.delay as answer() set it. Otherwise the delay is
        // computed from the same request, so a delay can depend on the path.
        if (delay)
            reply.delay = delay(request);
        return reply;
    };
}

} // namespace velmora::local
