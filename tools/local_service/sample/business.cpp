// The business itself: what it has at the start, answering a request, and
// the site pages that make the service slow or make it fail.

#include "business.h"

namespace velmora::local::sample {

namespace {

// The first part of every id a business makes: the wall-clock time it was
// made, in milliseconds (13 digits until the year 2286), and later than any
// other business of this process. A restarted service starts later, so it
// never repeats an id that an app running meanwhile has seen.
long long idEpoch()
{
    static std::atomic<long long> last{0};
    const long long now =
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now().time_since_epoch()).count();
    long long previous = last.load();
    long long epoch = 0;
    do {
        epoch = std::max(now, previous + 1);
    } while (!last.compare_exchange_weak(previous, epoch));
    return epoch;
}

} // namespace

Business::Business(std::chrono::milliseconds every, std::chrono::milliseconds saleWait)
    : _start(Clock::now()), _every(every), _saleWait(saleWait), _random(std::random_device{}()),
      _idEpoch(idEpoch())
{
    using namespace std::chrono;
    Notification welcome;
    welcome.id = "n" + numbered(_idEpoch, _nextNote++);
    welcome.titleSw = "Karibu Velmora";
    welcome.titleEn = "Welcome to Velmora";
    welcome.textSw = "Duka lako liko tayari kupokea malipo.";
    welcome.textEn = "Your shop is ready to take payments.";
    welcome.tone = "blue";
    welcome.at = _start - hours(5);
    _notes.push_front(welcome);

    _tickets = {{"K7Q2M9XW4TRA", "Juma Mwakyusa", "VIP", "VIP", "ev1"},
                {"P3N8D5LH2VZE", "Amina Said", "Kawaida", "Regular", "ev1"},
                {"B6R4T8YC3MQJ", "Baraka Massawe", "Kawaida", "Regular", "ev2"}};

    addHistory();
    // A few today, in Dar es Salaam's day: shortly after its midnight they
    // move closer together instead of into yesterday.
    const minutes ago[] = {minutes(190), minutes(115), minutes(48), minutes(17)};
    const std::tm dar = darTime(_start);
    const seconds sinceMidnight = hours(dar.tm_hour) + minutes(dar.tm_min) + seconds(dar.tm_sec);
    const seconds room = minutes(200);
    for (std::size_t i = 0; i < std::size(ago); ++i) {
        const seconds back = sinceMidnight < room ? duration_cast<seconds>(ago[i]) * sinceMidnight.count() / room.count()
                                                  : duration_cast<seconds>(ago[i]);
        addPayment(_start - back, i + 1 == std::size(ago)); // the latest one not read yet
    }
    makeMoney();
    addSampleInvoices();
    addSampleLinksAndDrives();
    addSampleShop();
    addSampleCustomers();
    addSampleRecurring();
    addSampleAccount();
    addSamplePlans();
}

Reply Business::answer(const Request &request)
{
    static constexpr std::string_view prefix = "/api/app/";
    const bool api = request.path.rfind(prefix, 0) == 0;
    const std::string path = percentDecoded(std::string_view(request.path).substr(api ? prefix.size() : 1));
    const auto &table = api ? routes() : sitePages();
    const auto route = table.find({request.method, path});
    if (route == table.end())
        return refused(404, "Not found");

    const std::size_t mark = request.target.find('?');
    Call call{request,
              mark == std::string::npos ? std::map<std::string, std::string>{}
                                        : queryOf(std::string_view(request.target).substr(mark + 1)),
              fieldsOf(request.body),
              request.header("X-Velmora-Lang").value_or("") == "en",
              Clock::now()};
    // The browser says its language in the page's query.
    if (!api)
        call.en = call.query.count("lang") && call.query.at("lang") == "en";

    std::lock_guard lock(_mutex);
    catchUp(call.now);
    Reply reply = (this->*(route->second))(call);
    if (api) {
        for (const auto &[prefix, delay] : _delays)
            if (path.rfind(prefix, 0) == 0)
                reply.delay = std::max(reply.delay, delay);
        for (const auto &[prefix, mode] : _faults)
            if (path.rfind(prefix, 0) == 0 && reply.mode == Reply::Mode::Answer)
                reply.mode = mode;
    }
    return reply;
}

Reply Business::delayPage(const Call &call)
{
    const auto path = call.query.find("path");
    const auto ms = call.query.find("ms");
    if (path == call.query.end() || ms == call.query.end() || !wholeNumber(ms->second))
        return page(400, "Delay", "<p>Use sample/delay?path=invoices&amp;ms=3000 (ms=0 ends it).</p>");
    const long long wait = *wholeNumber(ms->second);
    if (wait == 0)
        _delays.erase(path->second);
    else
        _delays[path->second] = std::chrono::milliseconds(wait);
    return page(200, "Delay", "<p>Set: " + std::to_string(wait) + " ms.</p>");
}

Reply Business::faultPage(const Call &call)
{
    static const std::map<std::string, Reply::Mode> kinds = {
        {"unanswered", Reply::Mode::Unanswered}, {"reused", Reply::Mode::UnansweredWhenReused}};
    const auto path = call.query.find("path");
    const auto kind = call.query.find("kind");
    const bool none = kind != call.query.end() && kind->second == "none";
    if (path == call.query.end() || kind == call.query.end() || (!none && !kinds.count(kind->second)))
        return page(400, "Fault",
                    "<p>Use sample/fault?path=withdraw/request&amp;kind=unanswered (or kind=reused; "
                    "kind=none ends it).</p>");
    if (none)
        _faults.erase(path->second);
    else
        _faults[path->second] = kinds.at(kind->second);
    return page(200, "Fault", "<p>Set: " + kind->second + ".</p>");
}

} // namespace velmora::local::sample
