#pragma once

// The records the sample business keeps, by area; `Business` holds them.

#include "common.h"

namespace velmora::local::sample {

// ------------------------------------------------------------- sign-in

// A sign-in waiting for its e-mail code, by device token.
struct TwoStep {
    const Member *member = nullptr;
    Clock::time_point started;
    Clock::time_point sent;
    std::chrono::seconds gap{0};
};

// A code the stand-in Google page handed out, bound to the app's challenge.
struct GoogleCode {
    const Member *member = nullptr;
    std::string challenge;
    Clock::time_point made;
};

// Two-step sign-in: off at first; "start" picks a way that "enable"
// turns on with the sample code, then the backup codes work once each.
struct TwoFactor {
    bool active = false;
    std::string method = "app";
    std::string pending; // the way started and not yet enabled
    std::vector<std::string> backup;
};

// ------------------------------------------------------------ get paid

struct Payment {
    std::string id;
    long long amount = 0;
    Clock::time_point at;
    Payer payer{};
    std::string phone; // the number a sale was prompted to, in place of the payer's own
    std::string description;
    std::string reference;
    std::string status = "completed"; // or "pending", "failed", "cancelled"
    long long refunded = 0;           // asked back so far
};

struct Refund {
    std::string id;
    std::string paymentId;
    long long amount = 0;
    std::string reason;
    Clock::time_point at;
    std::string status; // "pending", "completed", "rejected"
    std::string noteSw, noteEn;
};

struct Notification {
    std::string id;
    std::string titleSw, titleEn, textSw, textEn;
    std::string tone;
    Clock::time_point at;
    bool unread = false;
};

// A ticket of one of the business's events; let in once.
struct Ticket {
    std::string code; // twelve letters and digits, as in its link ".../t/<code>"
    std::string holder;
    std::string typeSw, typeEn;
    std::string event;
    bool in = false;
    Clock::time_point at;
};

// A sale of the sale protocol. It waits once a prompt went to the
// customer's phone and is paid the business's sale wait after it; a prompt
// to `failingPhone` fails; a sale left open past `saleLife` expires.
struct Sale {
    std::string id;
    long long amount = 0;
    std::string note;
    std::string state = "open";
    std::string phone;
    std::string reference; // of the payment, once paid
    std::string paymentId; // the payment, once paid
    Clock::time_point created, prompted, paid;
};

// --------------------------------------------------------------- money

struct Withdrawal {
    std::string id;
    long long amount = 0;
    std::string method, account;
    long long fee = 0;
    std::string status;
    Clock::time_point at;
    std::string reference, noteSw, noteEn;
    std::optional<Clock::time_point> holdUntil;
};
struct PayoutLine {
    const Payer *payer = nullptr;
    long long amount = 0;
    std::string status;
    std::string reference, noteSw, noteEn;
    bool held = false;
};
struct Batch {
    std::string id, title, code;
    Clock::time_point at;
    std::vector<PayoutLine> lines;
};

// The money side of the business, as "withdraw" shows it. The switches of
// the site's "sample/withdraw" page make it blocked, without a saved
// account, bank only or without "Send now".
struct Money {
    long long available = 486500;
    long long onHold = 50000;
    bool saved = true;
    std::string savedType = "mobile";
    std::string savedLabel = "M-Pesa · 0754 *** 387";
    Clock::time_point savedAt;
    std::string schedule = "off";
    long long weekday = 1;
    long long threshold = 0;
    long long keep = 0;
    std::deque<Withdrawal> history; // newest first
    long long nextWithdrawal = 1;
    bool block = false, noSaved = false, bankOnly = false, instantOff = false;
    std::vector<Batch> batches;
};

struct StatementCode {
    std::string code, show, from, to, note, views, state;
};

// ------------------------------------------------------------- billing

// An invoice of the sample business. Its state follows from what was paid,
// its due day and whether it was sent or cancelled.
struct Invoice {
    struct Item {
        std::string description;
        long long quantity = 0;
        long long price = 0;
    };
    struct Paid {
        long long amount = 0;
        std::string method;
        std::string note;
        Clock::time_point at;
        bool counted = true;
    };
    std::string id;
    std::string number;
    std::string customer;
    std::string phone;
    std::string email;
    std::string language = "sw";
    std::vector<Item> items;
    std::tm due{}; // a day of Dar es Salaam
    std::string notes;
    bool allowPartial = false;
    long long minPartial = 0;
    bool reminders = true;
    long long reminderCount = 0;
    bool sent = false;
    bool cancelled = false;
    std::vector<Paid> payments;

    long long total() const
    {
        long long sum = 0;
        for (const Item &item : items)
            sum += item.quantity * item.price;
        return sum;
    }
    long long paid() const
    {
        long long sum = 0;
        for (const Paid &p : payments)
            sum += p.counted ? p.amount : 0;
        return sum;
    }
    long long balance() const { return std::max(0LL, total() - paid()); }
};

// A customer of the sample business, as the customers screen lists them.
struct Customer {
    std::string key;
    std::string name;
    std::string phone; // as the payer wrote it: with or without 255, blanks
    std::string email;
    long long orders = 0;
    long long spent = 0;
    Clock::time_point joined, last;
    bool inactive = false;
};

// A recurring plan of the sample business: "pending" until the customer
// agrees, then "active", "paused" or "ended".
struct RecurringPlan {
    struct Due {
        std::tm day{};
        std::string status; // "paid", "missed" or "open"
        bool waiting = false;
    };
    std::string id;
    std::string customer;
    std::string phone;
    std::string description;
    long long amount = 0;
    std::string frequency = "month";
    std::string status = "pending";
    std::string language = "sw";
    std::tm start{};
    std::optional<long long> total; // none: until stopped
    std::vector<Due> dues;

    long long count(std::string_view of) const
    {
        return std::count_if(dues.begin(), dues.end(), [of](const Due &due) { return due.status == of; });
    }
    const Due *next() const
    {
        for (const Due &due : dues)
            if (due.status == "open")
                return &due;
        return nullptr;
    }
};

// Pay-in-parts plans and the loyalty programme.
struct Plan {
    std::string id;
    bool numericId = false; // its "id" goes out as a JSON number
    std::string item, name, phone, code, note;
    long long total = 0, paid = 0;
    std::tm due{}; // a day of Dar es Salaam
    bool collected = false, cancelled = false, expired = false;
    long long left() const { return std::max(0LL, total - paid); }
};
struct Card {
    std::string name, phone;
    long long visits = 0, spent = 0, stamps = 0, points = 0;
    Clock::time_point last;
};
// The programme: stamps at first; the site's "sample/loyalty?type=points" switches it.
struct Loyalty {
    bool points = false;
    long long needed = 10, stampMin = 5000, percent = 2;
    std::vector<Card> cards;
};

// ------------------------------------------------------------- selling

// How the sample's events look; their tickets are the business's tickets of the same event.
struct SampleEvent {
    const char *id;
    const char *title;
    const char *whenSw, *whenEn;
    const char *venue;
    bool cancelled;
    long long capacity; // 0: none given
    long long revenue;
    const char *picture; // a path of the site, or none
    long long waiting;
};

// The online shop: the orders in every state, the products with the
// pictures it serves, the settings.
struct ShopOrder {
    long long id = 0; // sent as a JSON number
    std::string code, status;
    Clock::time_point at;
    struct Item {
        std::string name;
        long long qty = 0;
        long long price = 0;
    };
    std::vector<Item> items;
    bool delivery = false;
    std::string address;
    long long fee = 0;
    std::string customer, phone, whatsapp, note;
    long long total() const
    {
        long long sum = fee;
        for (const Item &item : items)
            sum += item.qty * item.price;
        return sum;
    }
};
struct ShopProduct {
    std::string id, name, description, status = "active";
    long long price = 0;
    std::optional<long long> stock;
    std::string picture; // the bytes "sample/picture" serves; none without a picture
    std::string pictureType;
    long long version = 0;
};
struct Shop {
    bool manage = true;
    bool enabled = true;
    std::string intro = "Karibu! Bidhaa safi kila siku.";
    bool pickup = true;
    std::string pickupNote = "Dukani Sinza, kila siku saa 2 asubuhi hadi saa 2 usiku";
    bool delivery = true;
    std::optional<long long> fee = 3000;
    std::vector<ShopOrder> orders; // newest first
    std::vector<ShopProduct> products;
    long long nextOrder = 4101;
    long long nextProduct = 1;
};

// Payment links and contribution drives.
struct Link {
    long long id = 0;
    std::string description;
    std::string type; // "fixed", "dynamic" or "custom"
    std::optional<long long> amount, from, to;
    std::string currency; // none sent when empty
    long long payments = 0;
    bool active = true;
};
struct Pledge {
    long long id = 0;
    std::string name, phone;
    long long amount = 0, paid = 0;
    std::optional<std::tm> reminded; // the Dar es Salaam day of its last SMS reminder
    long long balance() const { return std::max(0LL, amount - paid); }
};
struct Gift {
    std::string name, method;
    long long amount = 0;
    Clock::time_point at;
};
struct Drive {
    std::string id, title, story, endsOn, language = "sw";
    long long target = 0, minAmount = 0;
    bool showNames = true, showAmounts = false, open = true;
    std::vector<Pledge> pledges;
    std::vector<Gift> gifts;
};

// ------------------------------------------------------------- account

// Payment settings and the verification documents.
struct PaySettings {
    bool mobileMoney = true, links = true;
    std::string bearer = "merchant";
    long long share = 50;
    std::string email = "mama.neema@example.com", sms = "0754210387";
    bool received = true, failed = true, dailyEmail = false, dailySms = false;
};
struct Document {
    std::string type, sw, en;
    bool required = true, multiple = false, personal = false;
    std::string status = "missing", noteSw, noteEn, hintSw, hintEn;
    std::string fileName, idNumber;
    Clock::time_point uploaded{};
};

// Support tickets, customer complaints and the team, as their screens see them.
struct Said {
    std::string who; // "merchant", "admin" or "system"; for complaints "business", "payer" or "velmora"
    std::string sw, en;
    Clock::time_point at;
};
struct SupportTicket {
    std::string id, code, subject, category, priority;
    std::string status = "open";
    bool unread = false;
    std::vector<Said> messages;
};
struct Complaint {
    std::string id, code, reasonSw, reasonEn, customer, phone, reference;
    long long amount = 0;
    Clock::time_point at;
    bool open = true;
    bool canAnswer = true;
    std::vector<Said> notes;
};
struct TeamMember {
    long long id = 0;
    std::string firstName, lastName, email, phone, role;
    std::string status = "active";
    bool twoFactor = false;
    bool mustChange = false;
};

} // namespace velmora::local::sample
