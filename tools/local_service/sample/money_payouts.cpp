// Bulk payouts: the batches and one batch's lines.

#include "business.h"

namespace velmora::local::sample {

// For each batch it sums the line amounts and counts the lines by status. A status outside the
// named ones counts as waiting. The reply is delayed by 400 ms through slowly.
Reply Business::payouts(const Call &call)
{
    std::vector<std::string> batches;
    long long onTheWay = 0;
    for (const Batch &b : _money.batches) {
        long long total = 0;
        int paid = 0, sending = 0, waiting = 0, failed = 0;
        for (const PayoutLine &line : b.lines) {
            total += line.amount;
            // Completed lines count as paid; processing and approved lines count as sending;
            // failed and rejected lines count as failed.
            if (line.status == "completed")
                ++paid;
            else if (line.status == "processing" || line.status == "approved")
                ++sending;
            else if (line.status == "failed" || line.status == "rejected")
                ++failed;
            else
                ++waiting;
            // Only processing lines add to on_the_way, and the sum runs across all batches.
            // Approved lines count as sending but add nothing here.
            if (line.status == "processing")
                onTheWay += line.amount;
        }
        batches.push_back(JsonObject()
                              .text("id", b.id)
                              .text("title", b.title)
                              .text("code", b.code)
                              .text("created_at", iso(b.at))
                              .number("total", total)
                              .number("lines", static_cast<long long>(b.lines.size()))
                              .number("paid_count", paid)
                              .number("sending_count", sending)
                              .number("waiting_count", waiting)
                              .number("failed_count", failed)
                              .str());
    }
    (void)call;
    // paid_month is a fixed figure, and available comes straight from the money state.
    return slowly(ok(JsonObject()
                         .number("available", _money.available)
                         .number("paid_month", 2450000)
                         .number("on_the_way", onTheWay)
                         .raw("batches", array(batches))),
                  std::chrono::milliseconds(400));
}

// Finds the batch named by the id query value. A missing id or an unknown id gives 404.
Reply Business::payoutBatch(const Call &call)
{
    const auto id = call.query.find("id");
    const Batch *found = nullptr;
    // The scan does not stop at a match, so if two batches share an id the last one wins.
    for (const Batch &b : _money.batches)
        if (id != call.query.end() && b.id == id->second)
            found = &b;
    if (!found)
        return refused(404, call.say("Orodha hii haipo.", "There is no such batch."));
    long long total = 0, paidAmount = 0;
    int paid = 0;
    std::vector<std::string> lines;
    for (const PayoutLine &line : found->lines) {
        total += line.amount;
        // paid_count and paid_amount include only completed lines, while total includes every
        // line.
        if (line.status == "completed") {
            ++paid;
            paidAmount += line.amount;
        }
        JsonObject o;
        o.text("name", line.payer->name)
            .text("phone", line.payer->phone)
            .text("network", line.payer->channel)
            .number("amount", line.amount)
            .text("status", line.status)
            .text("status_label", statusLabel(line.status, call.en))
            .flag("held", line.held);
        // The reference is sent only when it is not empty. The note is sent only when an English
        // note exists, and call.say then picks the language.
        if (!line.reference.empty())
            o.text("reference", line.reference);
        if (!line.noteEn.empty())
            o.text("note", call.say(line.noteSw, line.noteEn));
        lines.push_back(o.str());
    }
    // Fees are a flat 300 per line whatever its status, so 5 lines give 1500.
    const long long fees = 300 * static_cast<long long>(found->lines.size());
    return slowly(ok(JsonObject()
                         .raw("batch", JsonObject()
                                           .text("code", found->code)
                                           .number("total", total)
                                           .number("fees", fees)
                                           .number("paid_count", paid)
                                           .number("paid_amount", paidAmount)
                                           .text("created_at", iso(found->at))
                                           .str())
                         .raw("lines", array(lines))),
                  std::chrono::milliseconds(400));
}

} // namespace velmora::local::sample
