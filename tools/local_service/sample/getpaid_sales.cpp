// Sales at the till or by payment request, and the pay address (My QR).

#include "business.h"

namespace velmora::local::sample {

namespace {

// An open or failed sale expires this long after it was created. A waiting one does not.
constexpr std::chrono::minutes saleLife{30};
// Both bounds are inclusive: 99 is refused, 100 is accepted, and 5,000,001 is refused.
constexpr long long smallestSale = 100;
constexpr long long largestSale = 5000000;
// Compared with the digits of the typed phone, so spaces or dashes in the typed number still
// match.
constexpr std::string_view failingPhone = "0700000000"; // its digits

} // namespace

// ------------------------------------------------------------------ sales

Sale *Business::findSale(const std::string &id)
{
    // Returns a pointer into the map, which stays valid when other sales are added later.
    const auto it = _sales.find(id);
    return it == _sales.end() ? nullptr : &it->second;
}

// Moves a sale on to where time has taken it: paid the sale wait after its
// prompt, expired when left open too long.
void Business::advance(Sale &sale, Clock::time_point now)
{
    // The sale is paid as of its due time, not as of now, so the paid time and the new payment do
    // not depend on when the sale was polled.
    if (sale.state == "waiting" && now >= sale.prompted + _saleWait) {
        sale.state = "paid";
        sale.paid = sale.prompted + _saleWait;
        Payment &payment = addPayment(sale.paid, true, sale.amount, sale.phone);
        // The sale's note replaces the random description. The reference and payment id are then
        // copied so `saleJson` can find the payment's receipt.
        if (!sale.note.empty())
            payment.description = sale.note;
        sale.reference = payment.reference;
        sale.paymentId = payment.id;
    } else if ((sale.state == "open" || sale.state == "failed") && now >= sale.created + saleLife) {
        sale.state = "expired";
    }
}

std::string Business::saleJson(const Sale &sale, const Call &call) const
{
    std::string message;
    // Only waiting and failed sales carry a message. Every other state sends an empty one.
    if (sale.state == "waiting")
        message = call.say("Tunasubiri mteja aweke PIN yake.", "Waiting for the customer to enter their PIN.");
    else if (sale.state == "failed")
        message = call.say("Simu ya mteja haikupokea ombi la malipo.",
                           "The customer's phone did not take the payment request.");
    JsonObject out;
    out.text("id", sale.id)
        .text("state", sale.state)
        .text("url", "https://pay.velmora.co.tz/s/" + sale.id)
        .text("message", message)
        .text("charge", moneyText(sale.amount).substr(4)) // the service's own grouping, without "TSh "
        .text("amount", moneyText(sale.amount).substr(4))
        .number("amount_value", sale.amount)
        .flag("fee_on_top", false)
        .text("note", sale.note)
        .text("phone", sale.phone);
    if (sale.state == "paid") {
        // The payment's own reference and receipt, as the payments list shows them.
        out.text("paid_at", whenText(sale.paid, call.now, call.en)).text("reference", sale.reference);
        // The payment is found by id. If it has been trimmed away, the paid sale is sent without a
        // receipt.
        for (const Payment &p : _payments)
            if (p.id == sale.paymentId)
                out.raw("receipt", receiptJson(p, call));
    }
    return out.str();
}

Reply Business::createSale(const Call &call)
{
    const auto field = call.fields.find("amount");
    const std::string digits = field == call.fields.end() ? std::string() : field->second;
    // At most 12 digits, so `stoll` fits. Anything else counts as 0 and gets the smallest-amount
    // refusal.
    const bool whole = !digits.empty() && digits.size() <= 12 &&
                       std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
    const long long amount = whole ? std::stoll(digits) : 0;
    if (amount < smallestSale)
        return refused(422, call.say("Kiasi cha chini ni TSh 100.", "The smallest amount is TSh 100."));
    if (amount > largestSale)
        return refused(422, call.say("Kiasi cha juu ni TSh 5,000,000.", "The largest amount is TSh 5,000,000."));
    Sale sale;
    sale.id = "S" + numbered(_idEpoch, _nextSale++);
    sale.amount = amount;
    if (const auto note = call.fields.find("note"); note != call.fields.end())
        sale.note = note->second;
    sale.created = call.now;
    // The JSON is built before the sale is stored. The note is optional and stays empty when
    // absent.
    const std::string json = saleJson(sale, call);
    _sales[sale.id] = sale;
    return ok(JsonObject().raw("sale", json));
}

Reply Business::saleStatus(const Call &call)
{
    const auto id = call.query.find("id");
    Sale *sale = id == call.query.end() ? nullptr : findSale(id->second);
    if (!sale)
        return refused(404, call.say("Mauzo haya hayapo.", "There is no such sale."));
    // Sales move on only when they are asked about. Status, prompt and cancel each call `advance`
    // first.
    advance(*sale, call.now);
    return ok(JsonObject().raw("sale", saleJson(*sale, call)));
}

Reply Business::promptSale(const Call &call)
{
    const auto id = call.fields.find("id");
    Sale *sale = id == call.fields.end() ? nullptr : findSale(id->second);
    if (!sale)
        return refused(404, call.say("Mauzo haya hayapo.", "There is no such sale."));
    // Advancing first means a sale that is already over is refused here rather than prompted
    // again.
    advance(*sale, call.now);
    const auto phone = call.fields.find("phone");
    std::string digits;
    for (const char c : phone == call.fields.end() ? std::string() : phone->second)
        if (c >= '0' && c <= '9')
            digits += c;
    // A failed or waiting sale can be prompted again, and prompting a waiting sale restarts its
    // wait.
    if (sale->state == "paid" || sale->state == "cancelled" || sale->state == "expired")
        return refused(409, call.say("Mauzo haya yamekwisha.", "This sale is over."));
    if (digits.size() < 9)
        return refused(422, call.say("Namba ya simu si sahihi.", "That phone number is not valid."));
    // The phone is stored as typed, not as digits. It is shown this way and passed on to the
    // payment.
    sale->phone = phone->second;
    // The fixed number fails the prompt. The reply has status 422 but still carries the sale, now
    // failed.
    if (digits == failingPhone) {
        sale->state = "failed";
        return Reply::json(JsonObject()
                               .flag("success", false)
                               .text("message", call.say("Simu ya mteja haipatikani.",
                                                         "The customer's phone cannot be reached."))
                               .raw("sale", saleJson(*sale, call))
                               .str(),
                           422);
    }
    sale->state = "waiting";
    sale->prompted = call.now;
    return ok(JsonObject()
                  .text("message", call.say("Ombi limetumwa kwa ", "Request sent to ") + sale->phone + ".")
                  .raw("sale", saleJson(*sale, call)));
}

Reply Business::cancelSale(const Call &call)
{
    const auto id = call.fields.find("id");
    Sale *sale = id == call.fields.end() ? nullptr : findSale(id->second);
    if (!sale)
        return refused(404, call.say("Mauzo haya hayapo.", "There is no such sale."));
    advance(*sale, call.now);
    if (sale->state == "paid")
        return refused(409, call.say("Mauzo haya yameshalipwa.", "This sale is paid already."));
    // An expired sale stays expired. Cancelling again has no further effect and is still answered
    // with the sale.
    if (sale->state != "expired")
        sale->state = "cancelled";
    return ok(JsonObject().raw("sale", saleJson(*sale, call)));
}

// ------------------------------------------------------------ the pay address

JsonObject Business::qrFields(const Call &call) const
{
    const std::string host = call.request.header("Host").value_or("127.0.0.1");
    // The url is empty until a handle has been saved.
    return JsonObject()
        .text("url", _handle.empty() ? std::string() : "http://" + host + "/@" + _handle)
        .text("business_name", "Duka la Mama Neema")
        .text("handle", _handle)
        .flag("can_edit", true);
}

Reply Business::qr(const Call &call)
{
    return ok(qrFields(call));
}

Reply Business::saveQr(const Call &call)
{
    std::string handle = call.field("handle");
    // Spaces are trimmed from both ends before the checks, so the length limit of 3 to 30 applies
    // to the trimmed name.
    while (!handle.empty() && std::isspace(static_cast<unsigned char>(handle.back())))
        handle.pop_back();
    while (!handle.empty() && std::isspace(static_cast<unsigned char>(handle.front())))
        handle.erase(0, 1);
    if (handle.empty())
        return refused(422, call.say("Chagua jina la anwani yako.", "Choose a name for your address."));
    if (handle.size() < 3 || handle.size() > 30)
        return refused(422, call.say("Jina liwe na herufi 3 hadi 30.", "The name must have 3 to 30 characters."));
    for (const char c : handle)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '.' && c != '-')
            return refused(422, call.say("Tumia herufi, tarakimu, _ . na - tu.", "Use only letters, digits, _ . and -."));
    std::string lower;
    for (const char c : handle)
        lower += char(std::tolower(static_cast<unsigned char>(c)));
    // Reserved names are compared in lower case, so "Admin" is refused too. The handle itself is
    // saved as typed.
    for (const char *taken : {"velmora", "admin", "www", "api", "duka"})
        if (lower == taken)
            return refused(409, call.say("Jina hili limeshachukuliwa. Chagua jingine.", "This name is taken. Choose another."));
    _handle = handle;
    return ok(qrFields(call).text("message", call.say("Imehifadhiwa.", "Saved.")));
}

} // namespace velmora::local::sample
