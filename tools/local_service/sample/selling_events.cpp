// Events, their tickets and the gate.

#include "business.h"

namespace velmora::local::sample {

namespace {

// Tickets sold per event id. checkIn and eventJson read the sold count only from here. An event
// missing from this table, such as ev3, reports 0 sold.
struct Event {
    const char *id;
    long long sold;
};

const Event events[] = {{"ev1", 120}, {"ev2", 60}};

// Each entry holds the id, title, Swahili and English date text, venue, a cancelled flag,
// capacity, revenue, picture path and a waiting count. ev3 is the cancelled one. Its capacity of
// 150 is still sent, but its state is always "cancelled", and eventSales refuses it.
const SampleEvent sampleEvents[] = {
    {"ev1", "Usiku wa Taarab Mlimani", "Jumamosi 14 Mac, 19:00", "Saturday 14 Mar, 19:00", "Mlimani City Hall", false,
     200, 3400000, "sample/pictures/taarab.ppm", 3},
    {"ev2", "Semina ya Biashara Ndogo", "Jumanne 17 Mac, 09:00", "Tuesday 17 Mar, 09:00", "Golden Tulip, Masaki",
     false, 0, 0, nullptr, 0},
    {"ev3", "Bonanza la Pasaka", "Jumapili 5 Apr, 14:00", "Sunday 5 Apr, 14:00", "Coco Beach", true, 150, 0, nullptr,
     0},
};

// The ticket code in what the app sent: a code typed at the gate
// ("K7Q2-M9XW-4TRA") or a whole ticket link (".../t/K7Q2M9XW4TRA?x").
std::string ticketCode(std::string text)
{
    // rfind takes the last "/t/", so a link whose host or path also holds "/t/" still yields the
    // part after the final one.
    const std::size_t link = text.rfind("/t/");
    if (link != std::string::npos) {
        text = text.substr(link + 3);
        // Cuts at the first query, fragment or further slash. For ".../t/K7Q2M9XW4TRA?x" this
        // leaves "K7Q2M9XW4TRA".
        text = text.substr(0, text.find_first_of("?#/"));
    }
    // Keeps only letters and digits, made upper case, so "k7q2-m9xw-4tra" and a scanned link both
    // become "K7Q2M9XW4TRA" before the lookup against stored codes. Text with none of them gives
    // an empty code.
    std::string code;
    for (const char c : text)
        if (std::isalnum(static_cast<unsigned char>(c)))
            code += char(std::toupper(static_cast<unsigned char>(c)));
    return code;
}

// Groups a code in fours with dashes for display. "K7Q2M9XW4TRA" becomes "K7Q2-M9XW-4TRA". A
// 10-letter code ends in a group of two.
std::string spacedCode(const std::string &code)
{
    std::string out;
    for (std::size_t i = 0; i < code.size(); ++i) {
        // No dash before the first letter, and none at the end, because the dash is written only
        // before index 4, 8 and so on.
        if (i > 0 && i % 4 == 0)
            out += '-';
        out += code[i];
    }
    return out;
}

} // namespace

// ------------------------------------------------------ tickets and the gate

Reply Business::checkIn(const Call &call)
{
    // The code is normalised the same way whether it was typed or scanned, so matching is exact
    // string equality against Ticket::code.
    const std::string code = ticketCode(call.field("code"));
    const std::string event = call.field("event");
    Ticket *ticket = nullptr;
    // Scans every ticket without stopping, so if two tickets shared a code, the last one would
    // win.
    for (Ticket &t : _tickets)
        if (t.code == code)
            ticket = &t;
    // An unknown code still answers 200 with result "invalid". The gate screen reads the result
    // field, not the HTTP status.
    if (!ticket)
        return ok(JsonObject()
                      .text("result", "invalid")
                      .text("message", call.say("Tiketi hii haijulikani.", "This ticket is not known.")));
    // An empty event field lets any event's ticket in. A ticket for a different event is reported
    // but not marked, so it can still be used at its own event.
    if (!event.empty() && event != ticket->event)
        return ok(JsonObject()
                      .text("result", "wrong_event")
                      .text("message", call.say("Tiketi hii ni ya tukio jingine.", "This ticket is for another event."))
                      .text("holder", ticket->holder)
                      .text("type", call.en ? ticket->typeEn : ticket->typeSw)
                      .text("code", spacedCode(ticket->code)));

    std::string message;
    // Only the first scan marks the ticket and stamps call.now. A repeat scan leaves the stored
    // time unchanged and reports it as "used" with that time.
    const bool first = !ticket->in;
    if (first) {
        ticket->in = true;
        ticket->at = call.now;
        message = call.say("Karibu, furahia tukio!", "Welcome, enjoy the event!");
    } else {
        // "HH:MM" plus the terminator is 6 bytes, which fits in 8.
        char hm[8];
        const std::tm at = darTime(ticket->at);
        std::strftime(hm, sizeof hm, "%H:%M", &at);
        message = call.say("Iliingia saa ", "Let in at ") + hm + ".";
    }
    // Counted after the ticket may have been marked, so a first scan already includes itself. For
    // example, 2 people already in for ev1 plus this ticket gives checked_in 3.
    long long inside = 0;
    for (const Ticket &t : _tickets)
        inside += t.in && t.event == ticket->event ? 1 : 0;
    long long sold = 0;
    for (const Event &e : events)
        if (ticket->event == e.id)
            sold = e.sold;
    return ok(JsonObject()
                  .text("result", first ? "ok" : "used")
                  .text("message", message)
                  .text("holder", ticket->holder)
                  .text("type", call.en ? ticket->typeEn : ticket->typeSw)
                  .text("code", spacedCode(ticket->code))
                  .raw("inside", JsonObject().number("checked_in", inside).number("sold", sold).str()));
}

// ------------------------------------------------------------------ events

// A banner of warm stripes over a dusk gradient, as a plain pixmap file.
Reply Business::eventPicture(const Call &)
{
    constexpr int width = 800, height = 300;
    Reply reply;
    reply.contentType = "image/x-portable-pixmap";
    // A binary PPM header: "P6", width and height, then the 255 maximum. After it come exactly
    // width×height RGB triples, 720000 bytes, which reserve allocates up front.
    reply.body = "P6\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
    reply.body.reserve(reply.body.size() + width * height * 3);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Diagonal bands 40 pixels wide by x+y. At (0,0) the sum over 40 is 0, even, so it is
            // a stripe of colour (200,90,40). At (40,0) it is 1, odd, so it is gradient
            // (94,30,115). The largest values, 249 and 209, stay within a byte.
            const bool stripe = ((x + y) / 40) % 2 == 0;
            reply.body += char(stripe ? 200 + y / 6 : 90 + x / 10);
            reply.body += char(stripe ? 90 + y / 4 : 30 + y / 5);
            reply.body += char(stripe ? 40 : 110 + x / 8);
        }
    }
    return reply;
}

// Counts checked-in tickets for one event. An empty holder counts everyone; a name counts only
// that holder's tickets.
long long Business::insideOf(const std::string &event, const std::string &holder) const
{
    long long inside = 0;
    for (const Ticket &t : _tickets)
        inside += t.in && t.event == event && (holder.empty() || t.holder == holder) ? 1 : 0;
    return inside;
}

std::string Business::eventJson(const SampleEvent &event, const Call &call, bool detail) const
{
    // An event is on sale only when it is not cancelled and its _salesOpen entry is true.
    // Cancelled is checked first, so a cancelled event never shows "on_sale", whatever _salesOpen
    // holds.
    const bool open = !event.cancelled && _salesOpen.at(event.id);
    const std::string state = event.cancelled ? "cancelled" : open ? "on_sale" : "closed";
    const std::string label = event.cancelled ? call.say("Imeghairiwa", "Cancelled")
                              : open          ? call.say("Inauzwa", "On sale")
                                              : call.say("Imefungwa", "Closed");
    long long sold = 0;
    for (const Event &e : events)
        if (std::string_view(e.id) == event.id)
            sold = e.sold;
    const std::string host = "http://" + call.request.header("Host").value_or("127.0.0.1") + "/";
    JsonObject out;
    out.text("id", event.id).text("title", event.title);
    if (event.picture)
        out.text("image", host + event.picture);
    out.text("when", call.en ? event.whenEn : event.whenSw)
        .text("venue", event.venue)
        .text("state", state)
        .text("state_label", label)
        .number("sold", sold);
    // Capacity 0 means no limit, and the field is left out. ev2 therefore sends no capacity.
    if (event.capacity > 0)
        out.number("capacity", event.capacity);
    out.number("revenue", event.revenue).number("checked_in", insideOf(event.id));
    // The public event link needs a shop handle. Without one an empty string is sent rather than
    // leaving the field out.
    if (detail)
        out.text("link", _handle.empty() ? std::string() : host + "@" + _handle + "/e/" + event.id)
            .flag("sales_open", open);
    return out.str();
}

Reply Business::eventList(const Call &call)
{
    const std::string host = "http://" + call.request.header("Host").value_or("127.0.0.1") + "/";
    std::vector<std::string> list;
    for (const SampleEvent &event : sampleEvents)
        list.push_back(eventJson(event, call, false));
    return ok(JsonObject()
                  .raw("events", array(list))
                  .text("link", _handle.empty() ? std::string() : host + "@" + _handle + "/events")
                  .flag("can_checkin", true)
                  .flag("can_manage", true));
}

Reply Business::eventView(const Call &call)
{
    // An absent id query leaves event null and gives 404, the same as an unknown id.
    const auto id = call.query.find("id");
    const SampleEvent *event = nullptr;
    for (const SampleEvent &e : sampleEvents)
        if (id != call.query.end() && id->second == e.id)
            event = &e;
    if (!event)
        return refused(404, call.say("Tukio halipatikani.", "Event not found."));

    struct Type {
        const char *event, *name;
        long long price, sold, quantity, held, in;
        bool removed;
    };
    // Ticket types are fixed per event. Their checked_in values come live from the tickets of the
    // named holders, so they change as checkIn marks tickets. A quantity of -1 means unlimited,
    // and the quantity field is then left out.
    const Type types[] = {
        {"ev1", "VIP", 50000, 40, 50, 2, insideOf("ev1", "Juma Mwakyusa"), false},
        {"ev1", "Kawaida", 20000, 80, 150, 0, insideOf("ev1", "Amina Said"), false},
        {"ev1", "Watoto", 0, 0, -1, 0, 0, true},
        {"ev2", "Kiingilio", 0, 60, -1, 0, insideOf("ev2"), false},
    };
    std::vector<std::string> typeList;
    for (const Type &t : types) {
        if (std::string_view(t.event) != event->id)
            continue;
        JsonObject type;
        type.text("name", t.name).flag("removed", t.removed).number("price", t.price).number("sold", t.sold);
        if (t.quantity >= 0)
            type.number("quantity", t.quantity);
        typeList.push_back(type.number("held", t.held).number("checked_in", t.in).str());
    }

    // The buyers whose name holds the search, letter case aside.
    const auto q = call.query.find("q");
    // Lower-cases the search and each holder name. An empty or missing q matches every ticket of
    // the event, because find("") returns 0.
    std::string search = q == call.query.end() ? std::string() : q->second;
    const auto lower = [](std::string text) {
        for (char &c : text)
            c = char(std::tolower(static_cast<unsigned char>(c)));
        return text;
    };
    search = lower(search);
    const std::string host = "http://" + call.request.header("Host").value_or("127.0.0.1") + "/";
    std::vector<std::string> orders;
    for (const Ticket &t : _tickets) {
        if (t.event != event->id || lower(t.holder).find(search) == std::string::npos)
            continue;
        const bool vip = t.typeEn == "VIP";
        // Totals and paid times are derived per ticket. ev2 tickets are free (0). VIP tickets cost
        // 50000 and are shown as paid 50 hours before _start. Others cost 20000 and are shown as
        // paid 26 hours before.
        const bool free = t.event == "ev2";
        std::string phone;
        // The phone comes from the payer with the same name. The last match wins, and it stays
        // empty when no payer matches.
        for (const Payer &payer : payers)
            if (payer.name == t.holder)
                phone = payer.phone;
        orders.push_back(JsonObject()
                             .text("name", t.holder)
                             .text("phone", phone)
                             .text("items", "1 × " + (call.en ? t.typeEn : t.typeSw))
                             .text("code", spacedCode(t.code))
                             .text("paid_at", iso(_start - std::chrono::hours(vip ? 50 : 26)))
                             .number("total", free ? 0 : vip ? 50000 : 20000)
                             .number("inside", t.in ? 1 : 0)
                             .number("tickets", 1)
                             .text("whatsapp", phone)
                             .text("link", host + "t/" + t.code)
                             .str());
    }
    return ok(JsonObject()
                  .raw("event", eventJson(*event, call, true))
                  .raw("types", array(typeList))
                  .raw("orders", array(orders))
                  .number("waiting", event->waiting)
                  .flag("can_manage", std::string_view(callerOf(call).role) != "staff")
                  .flag("can_checkin", true));
}

Reply Business::eventSales(const Call &call)
{
    const std::string id = call.field("id");
    const SampleEvent *event = nullptr;
    for (const SampleEvent &e : sampleEvents)
        if (id == e.id)
            event = &e;
    if (!event)
        return refused(404, call.say("Tukio halipatikani.", "Event not found."));
    if (event->cancelled)
        return refused(422, call.say("Tukio hili limeghairiwa.", "This event was cancelled."));
    const std::string open = call.field("open");
    // Only the exact strings "1" and "0" are accepted. "true", "yes" or an empty field are refused
    // with 422 rather than read as open or closed.
    if (open != "1" && open != "0")
        return refused(422, call.say("Chagua kufungua au kufunga.", "Choose open or closed."));
    // Writes through operator[], so any event id that passed the lookup above gets an entry, even
    // one that had none before.
    _salesOpen[id] = open == "1";
    return ok(JsonObject().text("message", open == "1"
                                               ? call.say("Mauzo ya tiketi yamefunguliwa.", "Ticket sales are open.")
                                               : call.say("Mauzo ya tiketi yamefungwa.", "Ticket sales are closed.")));
}

} // namespace velmora::local::sample
