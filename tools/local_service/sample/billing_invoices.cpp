// Invoices: the sample's invoices, the list by state, one invoice and its actions.

#include "business.h"

namespace velmora::local::sample {

namespace {

// The objects of a JSON list as their texts.
std::vector<std::string> objectsOf(std::string_view list)
{
    // Splits the text of a JSON array into the texts of its top-level objects. Depth counts both
    // braces and brackets, so a brace opening at depth 1 starts a slice and the matching brace
    // that returns depth to 1 ends it. [{"a":1},{"b":[2]}] gives {"a":1} and {"b":[2]}, and nested
    // objects stay inside their parent's slice.
    std::vector<std::string> out;
    int depth = 0;
    bool inText = false;
    std::size_t from = 0;
    for (std::size_t i = 0; i < list.size(); ++i) {
        const char c = list[i];
        if (inText) {
            // Inside a string, a backslash skips the next character so an escaped quote does not
            // end the string. Braces inside strings never change depth.
            if (c == '\\')
                ++i;
            else if (c == '"')
                inText = false;
            continue;
        }
        if (c == '"') {
            inText = true;
        } else if (c == '{') {
            if (depth++ == 1)
                from = i;
        } else if (c == '[') {
            ++depth;
        } else if (c == '}') {
            if (--depth == 1)
                out.emplace_back(list.substr(from, i - from + 1));
        } else if (c == ']') {
            --depth;
        }
    }
    return out;
}

std::string stateLabel(const std::string &state, const Call &call)
{
    // Labels invoiceState's values. "open" and any unknown state read as Not sent.
    if (state == "cancelled")
        return call.say("Imeghairiwa", "Cancelled");
    if (state == "paid")
        return call.say("Imelipwa", "Paid");
    if (state == "overdue")
        return call.say("Imechelewa", "Overdue");
    if (state == "part_paid")
        return call.say("Imelipwa sehemu", "Part paid");
    if (state == "sent")
        return call.say("Imetumwa", "Sent");
    return call.say("Haijatumwa", "Not sent");
}

} // namespace

// ---------------------------------------------------------------- invoices

void Business::addSampleInvoices()
{
    using namespace std::chrono;
    // day(n) is the calendar time n days after _start as converted by darTime. A negative n is in
    // the past.
    const auto day = [this](int fromToday) { return darTime(_start + hours(24) * fromToday); };
    // file numbers each invoice and puts it at the front, so the finished list runs from draft
    // back to sent.
    const auto add = [this](Invoice invoice) { file(std::move(invoice)); };
    Invoice sent;
    sent.customer = "Juma Mwakyusa";
    sent.phone = "255754318062";
    sent.items = {{"Mchele kilo 25", 2, 32000}, {"Mafuta ya kupikia lita 20", 1, 68000}};
    sent.due = day(10);
    sent.sent = true;
    add(sent);

    Invoice partPaid;
    partPaid.customer = "Amina Said";
    partPaid.phone = "255713605447";
    partPaid.email = "amina.said@example.com";
    partPaid.items = {{"Sukari kilo 50", 1, 90000}};
    partPaid.due = day(5);
    partPaid.allowPartial = true;
    partPaid.minPartial = 10000;
    partPaid.sent = true;
    partPaid.reminderCount = 1;
    partPaid.payments = {{40000, "cash", "Ametanguliza nusu", _start - hours(50), true},
                         {10000, "mobile_money", "", _start - minutes(30), false}};
    add(partPaid);

    Invoice overdue;
    overdue.customer = "Baraka Massawe";
    overdue.phone = "255786220194";
    overdue.items = {{"Unga wa sembe kilo 10", 3, 15000}};
    // Due four days before the start, so invoiceState reports "overdue" unless the invoice is paid
    // in full or cancelled.
    overdue.due = day(-4);
    overdue.sent = true;
    overdue.reminderCount = 2;
    add(overdue);

    Invoice paid;
    paid.customer = "Rehema Kimaro";
    paid.phone = "255767941530";
    paid.language = "en";
    paid.items = {{"Sabuni na vocha", 5, 5500}};
    paid.due = day(-1);
    paid.sent = true;
    paid.payments = {{27500, "mobile_money", "", _start - hours(40), true}};
    add(paid);

    Invoice cancelled;
    cancelled.customer = "Hassan Mfinanga";
    cancelled.phone = "255744102876";
    cancelled.items = {{"Mkate na maziwa", 10, 2500}};
    cancelled.due = day(3);
    cancelled.sent = true;
    // cancelled beats every other state in invoiceState.
    cancelled.cancelled = true;
    add(cancelled);

    Invoice draft;
    draft.customer = "Zawadi Lyimo";
    draft.phone = "255788534019";
    draft.items = {{"Mchele kilo 5", 4, 14000}, {"Sukari kilo 2", 4, 6000}};
    draft.due = day(14);
    draft.notes = "Malipo kabla ya mwisho wa mwezi.";
    // Never sent, so its state is "open" until its due day passes.
    draft.reminders = false;
    add(draft);
}

const Invoice &Business::file(Invoice invoice)
{
    // The id joins _idEpoch and the counter. The number is INV- plus the counter padded to four
    // digits, so counter 7 gives INV-0007. The counter moves on after that.
    invoice.id = "inv" + numbered(_idEpoch, _nextInvoice);
    char number[16];
    std::snprintf(number, sizeof number, "INV-%04lld", _nextInvoice++);
    invoice.number = number;
    // Newest first. The returned reference is to the front element, and invoiceCreate reads its
    // number right away.
    _invoices.insert(_invoices.begin(), std::move(invoice));
    return _invoices.front();
}

Invoice *Business::invoiceById(const std::string &id)
{
    // First invoice whose id matches exactly, or nullptr.
    for (Invoice &invoice : _invoices)
        if (invoice.id == id)
            return &invoice;
    return nullptr;
}

std::string Business::invoiceState(const Invoice &invoice, const Call &call) const
{
    // Order matters. Cancelled beats everything, then full payment beats lateness, and lateness is
    // checked before partial payment, so a part-paid invoice past its due day shows as overdue. A
    // zero-total invoice is never "paid" and falls through to the date checks.
    if (invoice.cancelled)
        return "cancelled";
    if (invoice.total() > 0 && invoice.balance() == 0)
        return "paid";
    // Compares whole days, so an invoice due today is not overdue yet. Only a due day strictly
    // before today counts.
    if (dayKey(invoice.due) < dayKey(darTime(call.now)))
        return "overdue";
    if (invoice.paid() > 0)
        return "part_paid";
    return invoice.sent ? "sent" : "open";
}

std::string Business::invoiceSummary(const Invoice &invoice, const Call &call) const
{
    const std::string state = invoiceState(invoice, call);
    return JsonObject()
        .text("id", invoice.id)
        .text("number", invoice.number)
        .text("customer_name", invoice.customer)
        .text("due_date", dayText(invoice.due, call.en))
        .number("total", invoice.total())
        .text("state", state)
        .text("state_label", stateLabel(state, call))
        .str();
}

std::string Business::invoiceJson(const Invoice &invoice, const Call &call) const
{
    const std::string state = invoiceState(invoice, call);
    std::vector<std::string> items;
    for (const Invoice::Item &item : invoice.items)
        items.push_back(JsonObject()
                            .text("description", item.description)
                            .number("quantity", item.quantity)
                            .number("unit_price", item.price)
                            .str());
    std::vector<std::string> payments;
    for (const Invoice::Paid &p : invoice.payments)
        payments.push_back(JsonObject()
                               .flag("counted", p.counted)
                               .number("amount", p.amount)
                               .text("method", p.method)
                               .text("note", p.note)
                               .text("at", iso(p.at))
                               .str());
    const std::string host = call.request.header("Host").value_or("127.0.0.1");
    return JsonObject()
        .text("id", invoice.id)
        .text("number", invoice.number)
        .text("customer_name", invoice.customer)
        .text("customer_phone", invoice.phone)
        .number("total", invoice.total())
        .text("state", state)
        .text("state_label", stateLabel(state, call))
        .number("paid", invoice.paid())
        .number("balance", invoice.balance())
        .text("due_date", dayText(invoice.due, call.en))
        .flag("allow_partial", invoice.allowPartial)
        .number("min_partial", invoice.minPartial)
        .flag("reminders", invoice.reminders)
        .number("reminder_count", invoice.reminderCount)
        .text("notes", invoice.notes)
        .text("url", "http://" + host + "/i/" + invoice.id)
        .flag("sent", invoice.sent)
        .flag("can_manage", true)
        .raw("items", array(items))
        .raw("payments", array(payments))
        .str();
}

Reply Business::invoices(const Call &call)
{
    const auto asked = call.query.find("status");
    // No status query means "open", which matches every state but paid and cancelled. "all" lists
    // everything, and any other value must equal the state exactly.
    const std::string filter = asked == call.query.end() ? "open" : asked->second;
    const std::tm today = darTime(call.now);
    // The stats cover every invoice, whatever the filter.
    long long openBalance = 0, openCount = 0, overdueBalance = 0, overdueCount = 0, paidMonth = 0;
    std::vector<std::string> items;
    for (const Invoice &invoice : _invoices) {
        const std::string state = invoiceState(invoice, call);
        const bool open = state != "paid" && state != "cancelled";
        if (open) {
            openBalance += invoice.balance();
            ++openCount;
        }
        if (state == "overdue") {
            overdueBalance += invoice.balance();
            ++overdueCount;
        }
        for (const Invoice::Paid &p : invoice.payments) {
            const std::tm at = darTime(p.at);
            // paid_month adds only counted payments whose time falls in the current year and
            // month, both taken through darTime.
            if (p.counted && at.tm_year == today.tm_year && at.tm_mon == today.tm_mon)
                paidMonth += p.amount;
        }
        if (filter == "all" || (filter == "open" && open) || filter == state)
            items.push_back(invoiceSummary(invoice, call));
    }
    return ok(JsonObject()
                  .raw("stats", JsonObject()
                                    .number("open_balance", openBalance)
                                    .number("open_count", openCount)
                                    .number("overdue_balance", overdueBalance)
                                    .number("overdue_count", overdueCount)
                                    .number("paid_month", paidMonth)
                                    .str())
                  .raw("items", array(items))
                  .flag("can_manage", true)
                  .number("minimum", 1000));
}

Reply Business::invoiceView(const Call &call)
{
    const auto id = call.query.find("id");
    // A missing id gives a null invoice and the 404 below.
    const Invoice *invoice = id == call.query.end() ? nullptr : invoiceById(id->second);
    if (!invoice)
        return refused(404, call.say("Ankara hii haipo.", "There is no such invoice."));
    return ok(JsonObject().raw("invoice", invoiceJson(*invoice, call)));
}

Invoice *Business::openInvoice(const Call &call, Reply &refusal)
{
    // Shared gate for send, record and cancel. It returns the invoice only if it exists and is
    // neither paid nor cancelled; otherwise it fills refusal and returns nullptr, and the caller
    // must return that refusal. Overdue and part-paid invoices pass.
    Invoice *invoice = invoiceById(call.field("id"));
    if (!invoice) {
        refusal = refused(404, call.say("Ankara hii haipo.", "There is no such invoice."));
        return nullptr;
    }
    const std::string state = invoiceState(*invoice, call);
    if (state == "paid" || state == "cancelled") {
        refusal = refused(422, state == "paid" ? call.say("Ankara hii imeshalipwa.", "This invoice is paid already.")
                                               : call.say("Ankara hii imeghairiwa.", "This invoice is cancelled."));
        return nullptr;
    }
    return invoice;
}

Reply Business::invoiceSend(const Call &call)
{
    Reply refusal;
    Invoice *invoice = openInvoice(call, refusal);
    if (!invoice)
        return refusal;
    // The first send only sets sent. Every later send counts as a reminder and adds one to
    // reminderCount, for example 2 becomes 3.
    const bool reminder = invoice->sent;
    invoice->sent = true;
    if (reminder)
        ++invoice->reminderCount;
    const std::string to = " " + invoice->phone + ".";
    return ok(JsonObject().text("message", reminder ? call.say("Kikumbusho kimetumwa kwa", "A reminder went to") + to
                                                    : call.say("Ankara imetumwa kwa", "The invoice went to") + to));
}

Reply Business::invoiceRecord(const Call &call)
{
    Reply refusal;
    Invoice *invoice = openInvoice(call, refusal);
    if (!invoice)
        return refusal;
    const std::string typed = call.field("amount");
    if (typed.empty())
        return refused(422, call.say("Weka kiasi.", "Enter the amount."));
    const std::optional<long long> amount = wholeNumber(typed);
    // The amount must parse as a whole number above 0.
    if (!amount || *amount <= 0)
        return refused(422, call.say("Weka kiasi kikubwa kuliko 0.", "Enter an amount above 0."));
    std::string method = call.field("method");
    // Any method other than bank or mobile_money_other is stored as cash, including empty and
    // plain mobile_money.
    if (method != "bank" && method != "mobile_money_other")
        method = "cash";
    // Stored as a counted payment at the call's now, with the amount capped at the remaining
    // balance: 50000 typed against a 30000 balance stores 30000.
    invoice->payments.push_back({std::min(*amount, invoice->balance()), method, call.field("note"), call.now, true});
    return ok(JsonObject().text("message", call.say("Malipo ya ", "A payment of ") + moneyText(*amount) +
                                               call.say(" yamerekodiwa.", " was recorded.")));
}

Reply Business::invoiceCancel(const Call &call)
{
    Reply refusal;
    Invoice *invoice = openInvoice(call, refusal);
    if (!invoice)
        return refusal;
    // Only the flag changes. Payments stay on the invoice, but its state now reads cancelled.
    invoice->cancelled = true;
    return ok(JsonObject().text("message", call.say("Ankara imeghairiwa.", "The invoice was cancelled.")));
}

Reply Business::invoiceCreate(const Call &call)
{
    Invoice invoice;
    invoice.customer = call.field("customer_name");
    // The customer name is the only required field. Every later field has a default.
    if (invoice.customer.empty())
        return refused(422, call.say("Weka jina la mteja.", "Enter the customer's name."));
    invoice.phone = call.field("customer_phone");
    invoice.email = call.field("customer_email");
    // Any language other than exactly "en" becomes "sw".
    invoice.language = call.field("language") == "en" ? "en" : "sw";
    // Each object in the items field becomes one line. A missing description is empty, and a
    // missing or non-numeric quantity or price becomes 0.
    for (const std::string &text : objectsOf(call.field("items"))) {
        const std::map<std::string, std::string> item = fieldsOf(text);
        const auto field = [&item](const char *key) {
            const auto it = item.find(key);
            return it == item.end() ? std::string() : it->second;
        };
        invoice.items.push_back({field("description"), wholeNumber(field("quantity")).value_or(0),
                                 wholeNumber(field("price")).value_or(0)});
    }
    // A missing or unparsable due date defaults to seven days after the call's now.
    invoice.due = parseDay(call.field("due_date")).value_or(darTime(call.now + std::chrono::hours(24 * 7)));
    invoice.notes = call.field("notes");
    // These flags are true only for the exact text "1".
    invoice.allowPartial = call.field("allow_partial") == "1";
    invoice.minPartial = wholeNumber(call.field("min_partial")).value_or(0);
    invoice.reminders = call.field("reminders") == "1";
    invoice.sent = call.field("send_now") == "1";
    // Read before the invoice is moved into file, which leaves the local unusable for it.
    const bool sent = invoice.sent;
    const std::string number = file(std::move(invoice)).number;
    return ok(JsonObject().text("message", sent ? call.say("Ankara " + number + " imetumwa kwa SMS.",
                                                           "Invoice " + number + " went out by SMS.")
                                                : call.say("Ankara " + number + " imehifadhiwa.",
                                                           "Invoice " + number + " was saved.")));
}

} // namespace velmora::local::sample
