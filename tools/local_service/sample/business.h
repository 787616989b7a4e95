#pragma once

// The sample business: its state and the handlers of every area. Each area's
// handlers, sample data and helpers live in sample/<area>.cpp; routes.cpp
// says which path each handler answers.

#include "records.h"

namespace velmora::local::sample {

class Business {
public:
    Business(std::chrono::milliseconds every, std::chrono::milliseconds saleWait);
    Reply answer(const Request &request);

    // Every token "app/hello" issues starts signed in as the owner (for the
    // benchmarks, which start the app afresh each run).
    bool signInEveryToken = false;

private:
    using Route = Reply (Business::*)(const Call &);
    using Table = std::map<std::pair<std::string_view, std::string_view>, Route>;
    static const Table &routes();
    static const Table &sitePages();

    // ------------------------------------------ the business (business.cpp)
    // "sample/delay?path=P&ms=N" (a site page) holds every API answer whose
    // path starts with P for N milliseconds, until it is set to 0.
    Reply delayPage(const Call &call);
    // "sample/fault?path=P&kind=K" (a site page) makes every API call whose
    // path starts with P do its work and then close its connection without
    // an answer: kind "unanswered" always, "reused" on a kept-alive
    // connection only; kind "none" ends it.
    Reply faultPage(const Call &call);

    std::mutex _mutex;
    const Clock::time_point _start;
    const std::chrono::milliseconds _every;
    const std::chrono::milliseconds _saleWait;
    std::mt19937 _random;
    const long long _idEpoch;
    std::map<std::string, std::chrono::milliseconds> _delays;
    std::map<std::string, Reply::Mode> _faults;

    // ----------------------- sign-in (shell_sign_in.cpp, shell_settings.cpp)
    Reply hello(const Call &call);
    Reply me(const Call &call);
    Reply logout(const Call &call);
    Reply login(const Call &call);
    Reply verifyCode(const Call &call);
    Reply resendCode(const Call &call);
    Reply googleCode(const Call &call);
    // Pages of the site outside /api/app/, for the browser.
    Reply googlePage(const Call &call);
    Reply getStarted(const Call &call);
    std::string userJson(const Member &member, const Call &call) const;
    Reply signedIn(const Member &member, const Call &call);
    Reply askForCode(const Member &member, const Call &call);
    // The token's code step while its code is still good, else none.
    TwoStep *codeStep(const Call &call);
    static Reply codeExpired(const Call &call);
    // The member the call's token signed in; the owner for a token the sample did not sign in (a test's).
    const Member &callerOf(const Call &call) const;
    std::string passwordOf(const Member &member) const
    {
        const auto changed = _passwords.find(member.key);
        return changed == _passwords.end() ? std::string(member.password) : changed->second;
    }
    // The settings: the password and two-step sign-in.
    Reply changePassword(const Call &call);
    Reply twoFactor(const Call &call);
    Reply twoFactorAction(const Call &call);
    std::vector<std::string> newBackupCodes();
    std::string twoStepTarget(const std::string &method) const;

    std::map<std::string, const Member *> _signedIn; // device token to member
    std::map<std::string, TwoStep> _twoStep;         // device token to its code step
    std::map<std::string, GoogleCode> _googleCodes;  // one-time code to what it stands for
    std::map<std::string, std::string> _passwords; // member key to a password changed by "settings/password"
    TwoFactor _twoFactor;

    // --------------------------------------------------- alerts (alerts.cpp)
    Reply notifications(const Call &call);
    Reply readNotifications(const Call &call);
    int unreadCount() const;
    std::string notificationJson(const Notification &n, const Call &call) const;

    std::deque<Notification> _notes; // newest first
    long long _nextNote = 1;

    // ------------------------------------ payments (getpaid_payments.cpp)
    Reply payments(const Call &call);
    Reply payment(const Call &call);
    Reply refunds(const Call &call);
    Reply requestRefund(const Call &call);
    void catchUp(Clock::time_point now);
    // A payment that arrives now: completed, with its notification; of a
    // random payer and amount, or of the given ones.
    Payment &addPayment(Clock::time_point at, bool unread, long long amount = 0, const std::string &phone = {});
    // The payments and refunds of the weeks before the service started.
    void addHistory();
    Payment newPayment(Clock::time_point at, long long amount = 0, const std::string &phone = {});
    Payment *find(const std::string &id);
    std::string paymentJson(const Payment &p, const Call &call) const;
    // The receipt of a completed payment, as its record and its paid sale carry it.
    std::string receiptJson(const Payment &p, const Call &call) const;
    std::string refundJson(const Refund &r, const Call &call);

    long long _arrived = 0;        // payments made since the start
    std::deque<Payment> _payments; // newest first
    std::deque<Refund> _refunds;   // newest first
    long long _nextPayment = 1;
    long long _nextRefund = 1;

    // ------------------- sales and the pay address (getpaid_sales.cpp)
    Reply createSale(const Call &call);
    Reply saleStatus(const Call &call);
    Reply promptSale(const Call &call);
    Reply cancelSale(const Call &call);
    Reply qr(const Call &call);
    Reply saveQr(const Call &call);
    void advance(Sale &sale, Clock::time_point now);
    Sale *findSale(const std::string &id);
    std::string saleJson(const Sale &sale, const Call &call) const;
    JsonObject qrFields(const Call &call) const;

    long long _nextSale = 1;
    std::map<std::string, Sale> _sales;
    std::string _handle; // the pay address's name; none at start

    // ------------------- the dashboard and the reports (getpaid_home.cpp)
    // The dashboard and the payment speaker display: the summary ("home")
    // with an announcement of each style, and closing one ("home/dismiss"),
    // which keeps it away for the rest of the run.
    Reply home(const Call &call);
    Reply dismissAnnouncement(const Call &call);
    Reply reports(const Call &call);
    // One day's figures for the reports: today's from the payments made,
    // the days before steady made-up ones.
    struct Day {
        std::string date;
        long long received;
        long long completed;
    };
    Day day(Clock::time_point at, const std::tm &today) const;

    std::vector<std::string> _dismissed;

    // -------------------------------------------- money out (money_withdraw.cpp, money_payouts.cpp)
    // Withdrawals, the payout account, automatic payouts and bulk payouts.
    Reply withdraw(const Call &call);
    Reply withdrawRequest(const Call &call);
    Reply withdrawInstant(const Call &call);
    Reply payoutAccount(const Call &call);
    Reply payoutSchedule(const Call &call);
    Reply payouts(const Call &call);
    Reply payoutBatch(const Call &call);
    Reply withdrawCases(const Call &call);
    void makeMoney();
    std::string withdrawalJson(const Withdrawal &w, const Call &call) const;
    std::string autoText(const Call &call) const;
    bool hasSaved() const { return _money.saved && !_money.noSaved; }
    // The saved account's label split at " · ": how it is paid, and where to.
    std::pair<std::string, std::string> savedParts() const
    {
        const std::size_t mark = _money.savedLabel.find(" · ");
        if (mark == std::string::npos)
            return {_money.savedLabel, std::string()};
        return {_money.savedLabel.substr(0, mark), _money.savedLabel.substr(mark + std::string_view(" · ").size())};
    }
    // A withdrawal's or a payout line's status as the service labels it.
    static std::string statusLabel(const std::string &status, bool en);
    Reply wrongPassword(const Call &call) const;
    // Takes a withdrawal from the balance and puts its record, with its fee and the call's note, first in the history.
    void takeWithdrawal(const Call &call, long long amount, std::string method, std::string account, std::string status,
                         long long extraFee);

    Money _money;

    // ------------------------------------------ statements (money_statements.cpp)
    // Statements, verified statements and the sales assistant: twelve months
    // (one without movements), the codes made of them, and an assistant that
    // is on for the owner and off for the manager, with questions counted.
    Reply statements(const Call &call);
    Reply statementMonth(const Call &call);
    Reply statementChecks(const Call &call);
    Reply statementVerify(const Call &call);
    Reply statementRevoke(const Call &call);
    Reply askInfo(const Call &call);
    Reply askQuestion(const Call &call);
    std::string codeJson(const StatementCode &code, const Call &call) const;

    std::vector<StatementCode> _codes; // newest first
    bool _codesMade = false;
    long long _nextCode = 1;
    std::map<std::string, long long> _questionsAsked; // member key to questions asked

    // --------------------------------------------- invoices (billing_invoices.cpp)
    // Invoices: the list by state with its figures, one invoice, and its actions.
    Reply invoices(const Call &call);
    Reply invoiceView(const Call &call);
    Reply invoiceSend(const Call &call);
    Reply invoiceRecord(const Call &call);
    Reply invoiceCancel(const Call &call);
    Reply invoiceCreate(const Call &call);
    void addSampleInvoices();
    // Gives the invoice the next id and number and puts it first.
    const Invoice &file(Invoice invoice);
    Invoice *invoiceById(const std::string &id);
    // The invoice an action's "id" names while neither paid nor cancelled; else null and the refusal.
    Invoice *openInvoice(const Call &call, Reply &refusal);
    std::string invoiceState(const Invoice &invoice, const Call &call) const;
    std::string invoiceSummary(const Invoice &invoice, const Call &call) const;
    std::string invoiceJson(const Invoice &invoice, const Call &call) const;

    std::vector<Invoice> _invoices; // newest first
    long long _nextInvoice = 1;

    // ------------------------ customers and recurring plans (billing_recurring.cpp)
    // Customers and recurring plans (the customers, recurring plans and new
    // plan screens): the customers with their status, the plans by filter
    // with the month's figures, one plan, its actions and a new one.
    Reply customers(const Call &call);
    Reply customerStatus(const Call &call);
    Reply recurringList(const Call &call);
    Reply recurringView(const Call &call);
    Reply recurringAction(const Call &call);
    Reply recurringCreate(const Call &call);
    void addSampleCustomers();
    void addSampleRecurring();
    RecurringPlan *recurringById(const std::string &id);
    std::string recurringSummary(const RecurringPlan &plan, const Call &call) const;
    std::string recurringJson(const RecurringPlan &plan, const Call &call) const;

    std::vector<Customer> _customers;
    std::vector<RecurringPlan> _recurring; // newest first
    long long _nextRecurring = 1;

    // ----------------------- pay-in-parts plans and loyalty (billing_parts.cpp)
    Reply parts(const Call &call);
    Reply partsAction(const Call &call);
    Reply partsCreate(const Call &call);
    Reply loyalty(const Call &call);
    Reply loyaltyMember(const Call &call);
    Reply loyaltyRedeem(const Call &call);
    Reply loyaltyCases(const Call &call);
    void addSamplePlans();
    // Gives the plan the next id (a number, or a text) and code.
    void numberPlan(Plan &plan, bool numeric);
    std::string planStatus(const Plan &plan, const Call &call) const;
    std::string planJson(const Plan &plan, const Call &call) const;
    bool cardReady(const Card &card) const;
    std::string cardJson(const Card &card, const Call &call) const;
    std::string loyaltySettings(const Call &call) const;
    Card *cardOf(const std::string &phone);

    Loyalty _loyalty;
    std::vector<Plan> _plans; // newest first
    long long _nextPlan = 1;

    // ------------------------ payment links and drives (selling_links.cpp)
    // Payment links and contribution drives (the links screen, the drives
    // list and a drive's page). The owner manages both; the manager may make
    // links but neither delete them nor manage drives.
    Reply links(const Call &call);
    Reply linkCreate(const Call &call);
    Reply linkDelete(const Call &call);
    Reply drives(const Call &call);
    Reply driveCreate(const Call &call);
    Reply driveView(const Call &call);
    Reply driveAction(const Call &call);
    void addSampleLinksAndDrives();
    std::string linkJson(const Link &link, const Call &call) const;
    std::string driveJson(const Drive &drive, const Call &call, bool whole) const;
    Drive *driveById(const std::string &id);
    bool managesDrives(const Call &call) const { return std::string_view(callerOf(call).role) == "owner"; }

    std::vector<Link> _links; // newest first
    long long _nextLink = 41;
    std::vector<Drive> _drives; // newest first
    long long _nextDrive = 1;
    long long _nextPledge = 1;

    // ------------------------------------------ online shop (selling_shop.cpp)
    // Online shop (the shop screen, its product editor and settings). The
    // shop's link needs the pay address; "sample/shop?manage=0" takes
    // "can_manage" away (1 gives it back).
    void addSampleShop();
    std::string shopOrderJson(const ShopOrder &order, const Call &call) const;
    std::string shopProductJson(const ShopProduct &product, const Call &call) const;
    Reply shop(const Call &call);
    Reply shopOrder(const Call &call);
    Reply shopProductDelete(const Call &call);
    Reply shopProduct(const Call &call);
    Reply shopSettings(const Call &call);
    Reply shopPicture(const Call &call);
    Reply shopCases(const Call &call);

    Shop _shop;

    // --------------------------------- events and the gate (selling_events.cpp)
    // Events and tickets: the events list, one event with its ticket types
    // and buyers (searched by name), opening or closing its sales, and
    // letting a ticket in at the gate.
    Reply eventList(const Call &call);
    Reply eventView(const Call &call);
    Reply eventSales(const Call &call);
    Reply eventPicture(const Call &call); // a site page: the first event's banner
    Reply checkIn(const Call &call);
    std::string eventJson(const SampleEvent &event, const Call &call, bool detail) const;
    long long insideOf(const std::string &event, const std::string &holder = {}) const;

    std::vector<Ticket> _tickets; // of the business's events
    std::map<std::string, bool> _salesOpen{{"ev1", true}, {"ev2", false}, {"ev3", false}};

    // ------------------ payment settings, plan, documents (account_settings.cpp)
    Reply paySettings(const Call &call);
    Reply savePaySettings(const Call &call);
    Reply subscription(const Call &call);
    Reply documents(const Call &call);
    Reply uploadDocument(const Call &call);
    Reply documentCases(const Call &call);
    // The settings' fields, without the braces.
    std::string paySettingsJson() const;
    void addSampleDocuments();

    PaySettings _paySettings;
    std::vector<Document> _documents;
    // The site's "sample/documents?type=personal" shows the personal account's ID page.
    bool _personalDocuments = false;
    std::string _kyc = "verified";

    // ------------------- support, complaints and the team (account_support.cpp)
    Reply support(const Call &call);
    Reply supportView(const Call &call);
    Reply supportAction(const Call &call);
    Reply complaints(const Call &call);
    Reply complaintView(const Call &call);
    Reply complaintReply(const Call &call);
    Reply team(const Call &call);
    Reply teamAction(const Call &call);
    void addSampleAccount();
    // A new ticket with the next id and code, first in the list.
    SupportTicket &openTicket(std::string subject, std::string category, std::string priority);
    static std::string saidJson(const std::vector<Said> &said, const Call &call, const char *whoKey, bool labelled);
    std::string ticketSummary(const SupportTicket &ticket, const Call &call) const;
    std::string complaintSummary(const Complaint &complaint, const Call &call) const;
    std::string memberJson(const TeamMember &member, const Call &call) const;

    std::vector<SupportTicket> _supportTickets; // newest first
    long long _nextSupportTicket = 1;
    std::vector<Complaint> _complaints; // newest first
    std::vector<TeamMember> _team;
    long long _nextMember = 304;
};

} // namespace velmora::local::sample
