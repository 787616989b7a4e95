// The online shop: its orders, products with their pictures, and settings.

#include "business.h"

namespace velmora::local::sample {

namespace {

// A picture of `size` pixels in BMP form: `base` with a round spot of `spot`
// in its middle, so that products tell apart at a glance.
std::string samplePicture(int size, std::uint32_t base, std::uint32_t spot)
{
    // BMP rows are padded to a multiple of four bytes: for size 160 each row is 160*3 = 480 bytes,
    // already a multiple of four, while size 5 gives 15 bytes rounded up to 16.
    const int row = (size * 3 + 3) / 4 * 4;
    const std::uint32_t pixels = std::uint32_t(row * size);
    // The 54 bytes before the pixels are the 14-byte file header plus the 40-byte info header.
    // Zero-filling leaves every header field not set below at 0, which BMP reads as uncompressed
    // with no palette. It also leaves any row padding as zeros.
    std::string out(54 + pixels, '\0');
    // Writes `value` little-endian into `bytes` bytes starting at `at`, as BMP header fields
    // require; 54 written as four bytes becomes 36 00 00 00 in hex.
    const auto put = [&out](std::size_t at, std::uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i)
            out[at + std::size_t(i)] = char((value >> (8 * i)) & 0xff);
    };
    out[0] = 'B';
    out[1] = 'M';
    // Total file size, then the pixel data offset, the info header size, width and height. A
    // positive height means rows run bottom-up, which does not matter here because the picture is
    // symmetric.
    put(2, 54 + pixels, 4);
    put(10, 54, 4);
    put(14, 40, 4);
    put(18, std::uint32_t(size), 4);
    put(22, std::uint32_t(size), 4);
    // One colour plane and 24 bits per pixel, so each pixel takes three bytes.
    put(26, 1, 2);
    put(28, 24, 2);
    put(34, pixels, 4);
    const int middle = size / 2;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const int dx = x - middle, dy = y - middle;
            // A pixel takes `spot` when its squared distance from the middle is below (size/3)^2.
            // For size 160 the middle is 80 and the radius 53, so x=80, y=30 (dy=-50, 2500 < 2809)
            // is spot and y=20 (dy=-60, 3600) is base.
            const std::uint32_t colour = dx * dx + dy * dy < (size / 3) * (size / 3) ? spot : base;
            // Three bytes per pixel, counted from the start of its padded row.
            const std::size_t at = 54 + std::size_t(y * row + x * 3);
            // Colours are given as 0xRRGGBB, so the low (blue) byte is written first to match
            // BMP's blue, green, red byte order.
            out[at] = char(colour & 0xff);
            out[at + 1] = char((colour >> 8) & 0xff);
            out[at + 2] = char((colour >> 16) & 0xff);
        }
    }
    return out;
}

// Strips whitespace at both ends; text that is all whitespace comes back empty.
std::string trimmed(std::string text)
{
    // The cast to unsigned char keeps bytes above 0x7f from reaching std::isspace as negative
    // values, which is undefined behaviour.
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
        text.pop_back();
    std::size_t start = 0;
    while (start < text.size() && std::isspace(static_cast<unsigned char>(text[start])))
        ++start;
    return text.substr(start);
}

} // namespace

// ---------------------------------------------------------------- online shop

void Business::addSampleShop()
{
    using namespace std::chrono;
    // An empty `stock` (std::nullopt) differs from 0: shopProductJson leaves the "stock" key out
    // entirely instead of sending 0.
    const struct {
        const char *name, *description;
        long long price;
        std::optional<long long> stock;
        const char *status;
        std::uint32_t base, spot; // its picture's colours; no picture when both are 0
    } products[] = {
        {"Sukari kilo 1", "Sukari nyeupe ya Kilombero.", 3200, 40, "active", 0xf4efe6, 0xd9c9a8},
        {"Mchele wa Kyela kilo 5", "Mchele wenye harufu nzuri.", 17500, 12, "active", 0xe9dfc8, 0xbfa36a},
        {"Mafuta ya alizeti lita 3", "", 21000, 0, "active", 0xf7e7a1, 0xe0b623},
        {"Sabuni ya kufulia", "", 2500, std::nullopt, "active", 0, 0},
        {"Juisi ya embe lita 1", "Inakuja karibuni.", 4000, 0, "hidden", 0xffd9a0, 0xf29b26},
    };
    for (const auto &p : products) {
        ShopProduct product;
        // Ids come from the counter that shopProduct also uses for new products, and nothing shown
        // lowers it, so an id given here is not given out again.
        product.id = "p" + std::to_string(_shop.nextProduct++);
        product.name = p.name;
        product.description = p.description;
        product.price = p.price;
        product.stock = p.stock;
        product.status = p.status;
        // Both colours zero means the product has no picture: shopProductJson then gives no image
        // link and shopPicture answers 404 for it.
        if (p.base || p.spot) {
            product.picture = samplePicture(160, p.base, p.spot);
            product.pictureType = "image/bmp";
        }
        _shop.products.push_back(std::move(product));
    }

    // Items copy a name, a quantity and a unit price as values rather than pointing at products,
    // so later edits or deletions of products leave these orders as they are.
    const struct {
        const char *code, *status;
        int hoursAgo;
        std::vector<ShopOrder::Item> items;
        bool delivery;
        const char *address;
        long long fee;
        const Payer &payer;
        const char *note;
    } orders[] = {
        {"SH-1042", "paid", 1, {{"Sukari kilo 1", 2, 3200}, {"Sabuni ya kufulia", 3, 2500}}, true,
         "Mbezi Beach, karibu na kituo cha mafuta", 3000, payers[1], "Nipigie nikifika getini."},
        {"SH-1041", "paid", 3, {{"Mchele wa Kyela kilo 5", 1, 17500}}, false, "", 0, payers[0], ""},
        {"SH-1040", "pending", 5, {{"Mafuta ya alizeti lita 3", 1, 21000}}, true, "Sinza Mori, nyumba namba 12", 3000,
         payers[3], ""},
        {"SH-1039", "fulfilled", 28, {{"Sukari kilo 1", 5, 3200}}, false, "", 0, payers[4], ""},
        {"SH-1038", "cancelled", 50, {{"Sabuni ya kufulia", 2, 2500}}, true, "Kariakoo, mtaa wa Congo", 2000,
         payers[5], "Samahani, nimebadilisha mawazo."},
        {"SH-1037", "expired", 75, {{"Mchele wa Kyela kilo 5", 2, 17500}}, false, "", 0, payers[6], ""},
    };
    for (const auto &o : orders) {
        ShopOrder order;
        // Order ids are numbers from their own counter, unlike the "p"-prefixed string ids of
        // products; shopOrder matches them as numbers.
        order.id = _shop.nextOrder++;
        order.code = o.code;
        order.status = o.status;
        // Times are relative to _start, so an order 28 hours back falls into the previous month
        // only when the service starts within its first day or so.
        order.at = _start - hours(o.hoursAgo);
        order.items = o.items;
        order.delivery = o.delivery;
        order.address = o.address;
        order.fee = o.fee;
        order.customer = o.payer.name;
        // Drops the first three digits and groups the rest with a leading 0: "255712345678" gives
        // "0" + "712", then "345", then "678", i.e. "0712 345 678".
        order.phone = "0" + std::string(o.payer.phone).substr(3, 3) + " " + std::string(o.payer.phone).substr(6, 3) +
                      " " + std::string(o.payer.phone).substr(9);
        // The WhatsApp number keeps the payer's number unformatted.
        order.whatsapp = o.payer.phone;
        order.note = o.note;
        _shop.orders.push_back(std::move(order));
    }
}

std::string Business::shopOrderJson(const ShopOrder &order, const Call &call) const
{
    // Each status maps to the pair of texts handed to call.say for its label.
    const std::map<std::string, std::pair<const char *, const char *>> labels = {
        {"paid", {"Imelipwa", "Paid"}},
        {"pending", {"Inasubiri malipo", "Waiting for payment"}},
        {"fulfilled", {"Imekabidhiwa", "Delivered"}},
        {"cancelled", {"Imeghairiwa", "Cancelled"}},
        {"expired", {"Muda umeisha", "Expired"}},
    };
    // A status missing from the table falls back to the raw status as its label.
    const auto label = labels.find(order.status);
    std::vector<std::string> items;
    // item_count sums quantities, not lines: SH-1042 with 2 + 3 gives 5, while "items" has 2
    // entries.
    long long count = 0;
    for (const ShopOrder::Item &item : order.items) {
        // Each item is serialised on its own, then joined by array() and inserted with raw so it
        // is not quoted a second time.
        items.push_back(JsonObject().text("name", item.name).number("qty", item.qty).number("price", item.price).str());
        count += item.qty;
    }
    JsonObject out;
    out.number("id", order.id)
        .text("code", order.code)
        .text("status", order.status)
        .text("status_label", label == labels.end() ? order.status : call.say(label->second.first, label->second.second))
        .text("created_at", iso(order.at))
        .number("total", order.total())
        .number("item_count", count)
        .raw("items", array(items))
        .text("delivery", order.delivery ? "delivery" : "pickup");
    // Pickup orders leave out both "address" and "delivery_fee" rather than sending empty values.
    if (order.delivery)
        out.text("address", order.address).number("delivery_fee", order.fee);
    return out.text("customer_name", order.customer)
        .text("customer_phone", order.phone)
        .text("whatsapp", order.whatsapp)
        .text("note", order.note)
        .str();
}

std::string Business::shopProductJson(const ShopProduct &product, const Call &call) const
{
    JsonObject out;
    out.text("id", product.id)
        .text("name", product.name)
        .number("price", product.price)
        .text("description", product.description);
    // An unset stock omits the key; a stock of 0 is sent as 0.
    if (product.stock)
        out.number("stock", *product.stock);
    out.text("status", product.status);
    // The link is built from the request's Host header, falling back to 127.0.0.1. `v` is the
    // version that shopProduct raises on each picture change, so a changed picture gets a new URL.
    if (!product.picture.empty())
        out.text("image", "http://" + call.request.header("Host").value_or("127.0.0.1") + "/sample/picture?id=" +
                              product.id + "&v=" + std::to_string(product.version));
    return out.str();
}

Reply Business::shop(const Call &call)
{
    const auto it = call.query.find("show");
    // Without `show`, the list holds only paid orders.
    const std::string show = it == call.query.end() ? "paid" : it->second;
    // "all", "done" (fulfilled) and "closed" (cancelled or expired) are groups. Any other filter
    // must equal the status exactly, so an unknown filter yields an empty list.
    const auto inFilter = [](const std::string &status, const std::string &filter) {
        if (filter == "all")
            return true;
        if (filter == "done")
            return status == "fulfilled";
        if (filter == "closed")
            return status == "cancelled" || status == "expired";
        return status == filter;
    };
    const std::tm today = darTime(call.now);
    std::map<std::string, long long> counts;
    long long salesMonth = 0;
    std::vector<std::string> orders;
    for (const ShopOrder &order : _shop.orders) {
        // Counts run over every order whatever `show` is. The seeded orders give paid 2, pending
        // 1, done 1, closed 2 and all 6.
        for (const char *filter : {"paid", "pending", "done", "closed", "all"})
            counts[filter] += inFilter(order.status, filter) ? 1 : 0;
        const std::tm at = darTime(order.at);
        // Only paid and fulfilled orders count toward sales. Both year and month must match, so
        // the same month a year earlier is left out.
        if ((order.status == "paid" || order.status == "fulfilled") && at.tm_year == today.tm_year &&
            at.tm_mon == today.tm_mon)
            salesMonth += order.total();
        if (inFilter(order.status, show))
            orders.push_back(shopOrderJson(order, call));
    }
    std::vector<std::string> products;
    for (const ShopProduct &product : _shop.products)
        products.push_back(shopProductJson(product, call));
    JsonObject settings;
    settings.flag("enabled", _shop.enabled)
        .text("intro", _shop.intro)
        .flag("pickup", _shop.pickup)
        .text("pickup_note", _shop.pickupNote)
        .flag("delivery", _shop.delivery);
    // An unset fee leaves "delivery_fee" out of the settings.
    if (_shop.fee)
        settings.number("delivery_fee", *_shop.fee);
    const std::string host = call.request.header("Host").value_or("127.0.0.1");
    JsonObject reply;
    reply.flag("can_manage", _shop.manage)
        .text("link", _handle.empty() ? std::string() : "http://" + host + "/@" + _handle + "/shop")
        .raw("settings", settings.str())
        .raw("counts", JsonObject()
                           .number("paid", counts["paid"])
                           .number("pending", counts["pending"])
                           .number("done", counts["done"])
                           .number("closed", counts["closed"])
                           .number("all", counts["all"])
                           .number("sales_month", salesMonth)
                           .str())
        .raw("products", array(products))
        .raw("orders", array(orders));
    return ok(reply);
}

Reply Business::shopOrder(const Call &call)
{
    // The 403 comes before any lookup, so a caller without rights learns nothing about which
    // orders exist.
    if (!_shop.manage)
        return refused(403, call.say("Huna ruhusa ya kusimamia duka.", "You may not manage the shop."));
    // A missing or non-numeric id gives an empty optional that matches no order, so the reply is
    // 404.
    const std::optional<long long> id = wholeNumber(call.field("id"));
    ShopOrder *order = nullptr;
    for (ShopOrder &o : _shop.orders)
        if (id && o.id == *id)
            order = &o;
    if (!order)
        return refused(404, call.say("Oda haikupatikana.", "Order not found."));
    const std::string action = call.field("action");
    // Only two changes are allowed: paid to fulfilled, and paid or pending to cancelled. Any other
    // pair falls through to 422 with the status untouched.
    if (action == "fulfil" && order->status == "paid") {
        order->status = "fulfilled";
        // The wording depends on delivery: delivered for delivery orders, collected for pickup.
        return ok(JsonObject().text("message", order->delivery ? call.say("Oda " + order->code + " imefikishwa.",
                                                                          "Order " + order->code + " marked delivered.")
                                                               : call.say("Oda " + order->code + " imechukuliwa.",
                                                                          "Order " + order->code + " marked collected.")));
    }
    if (action == "cancel" && (order->status == "paid" || order->status == "pending")) {
        order->status = "cancelled";
        return ok(JsonObject().text("message", call.say("Oda " + order->code + " imeghairiwa.",
                                                        "Order " + order->code + " was cancelled.")));
    }
    return refused(422, call.say("Oda hii haiwezi kubadilishwa hivyo.", "This order cannot be changed that way."));
}

Reply Business::shopProductDelete(const Call &call)
{
    if (!_shop.manage)
        return refused(403, call.say("Huna ruhusa ya kusimamia duka.", "You may not manage the shop."));
    // The id is compared as an exact string such as "p3"; a missing field gives "" and matches
    // nothing.
    const std::string id = call.field("id");
    const auto it = std::find_if(_shop.products.begin(), _shop.products.end(),
                                 [&id](const ShopProduct &p) { return p.id == id; });
    if (it == _shop.products.end())
        return refused(404, call.say("Bidhaa haikupatikana.", "Product not found."));
    // Orders are unaffected because their items hold copied names and prices.
    _shop.products.erase(it);
    return ok(JsonObject().text("message", call.say("Bidhaa imefutwa.", "Product deleted.")));
}

Reply Business::shopProduct(const Call &call)
{
    if (!_shop.manage)
        return refused(403, call.say("Huna ruhusa ya kusimamia duka.", "You may not manage the shop."));
    std::map<std::string, std::string> fields;
    const Part *image = nullptr;
    // Parts without a filename are text fields, and a repeated name keeps its last value. Of the
    // file parts only "image" is kept, again the last one if it is sent twice.
    for (const Part &part : call.request.parts) {
        if (part.filename.empty())
            fields[part.name] = part.content;
        else if (part.name == "image")
            image = &part;
    }
    const auto field = [&fields](const char *name) {
        const auto it = fields.find(name);
        return it == fields.end() ? std::string() : it->second;
    };
    // The name is checked before any product is created, so a rejected add leaves the list
    // unchanged.
    const std::string name = trimmed(field("name"));
    if (name.empty())
        return refused(422, call.say("Weka jina la bidhaa.", "Enter the product's name."));
    ShopProduct *product = nullptr;
    // The mere presence of "product" makes this an edit: an empty value finds no product and gets
    // 404.
    const bool adding = !fields.count("product");
    if (!adding) {
        for (ShopProduct &p : _shop.products)
            if (p.id == field("product"))
                product = &p;
        if (!product)
            return refused(404, call.say("Bidhaa haikupatikana.", "Product not found."));
    } else {
        _shop.products.push_back(ShopProduct{});
        // The pointer is taken after push_back and nothing else is added to the vector while it is
        // in use, so it stays valid.
        product = &_shop.products.back();
        product->id = "p" + std::to_string(_shop.nextProduct++);
    }
    product->name = name;
    // Every save overwrites all fields. A missing or non-numeric price becomes 0, a missing stock
    // becomes unset, and any status other than "hidden" becomes "active".
    product->price = wholeNumber(field("price")).value_or(0);
    product->description = field("description");
    product->stock = wholeNumber(field("stock"));
    product->status = field("status") == "hidden" ? "hidden" : "active";
    // This runs before the upload is handled, so when both are sent the new picture wins and the
    // version rises twice.
    if (field("remove_image") == "1") {
        product->picture.clear();
        ++product->version;
    }
    if (image) {
        product->picture = image->content;
        // A JPEG is recognised by its first two bytes, FF D8; any other content is stored as
        // application/octet-stream.
        const bool jpeg = image->content.size() > 2 && static_cast<unsigned char>(image->content[0]) == 0xff &&
                          static_cast<unsigned char>(image->content[1]) == 0xd8;
        product->pictureType = jpeg ? "image/jpeg" : "application/octet-stream";
        // Raising the version changes the `v` in the image URL that shopProductJson builds.
        ++product->version;
    }
    return ok(JsonObject().text("message", adding ? call.say("Bidhaa imeongezwa.", "Product added.")
                                                  : call.say("Bidhaa imehifadhiwa.", "Product saved.")));
}

Reply Business::shopSettings(const Call &call)
{
    if (!_shop.manage)
        return refused(403, call.say("Huna ruhusa ya kusimamia duka.", "You may not manage the shop."));
    // Switches come as JSON true and false, nothing else.
    for (const char *name : {"shop_enabled", "shop_pickup", "shop_delivery"})
        if (call.field(name) != "true" && call.field(name) != "false")
            return refused(422, call.say("Mipangilio haisomeki.", "The settings could not be read."));
    // A blank fee, after trimming, means no delivery fee is set.
    const std::string fee = trimmed(call.field("shop_delivery_fee"));
    // Every check happens before any setting is written, so a rejected request changes nothing.
    if (!fee.empty() && !wholeNumber(fee))
        return refused(422, call.say("Ada ya kusafirisha iwe namba.", "The delivery fee must be a number."));
    _shop.enabled = call.field("shop_enabled") == "true";
    _shop.intro = call.field("shop_intro");
    _shop.pickup = call.field("shop_pickup") == "true";
    _shop.pickupNote = call.field("shop_pickup_note");
    _shop.delivery = call.field("shop_delivery") == "true";
    // The fee is parsed again; the check above guarantees this succeeds when the text is
    // non-empty.
    _shop.fee = fee.empty() ? std::optional<long long>() : wholeNumber(fee);
    return ok(JsonObject().text("message", call.say("Mipangilio ya duka imehifadhiwa.", "Shop settings saved.")));
}

Reply Business::shopPicture(const Call &call)
{
    const auto id = call.query.find("id");
    for (const ShopProduct &product : _shop.products) {
        // A missing id, an unknown id and a product without a picture all end in the 404 below.
        if (id == call.query.end() || product.id != id->second || product.picture.empty())
            continue;
        Reply reply;
        reply.body = product.picture;
        reply.contentType = product.pictureType;
        // no-store makes the client fetch again instead of reusing a cached copy.
        reply.headers = {{"Cache-Control", "no-store"}};
        return reply;
    }
    return page(404, "Velmora", "<p>No such picture.</p>");
}

// /sample/shop?manage=0 shows the shop as a member who may not manage it sees it; manage=1 undoes it.
Reply Business::shopCases(const Call &call)
{
    const auto it = call.query.find("manage");
    // Any value other than "0" turns managing on; a request without the parameter only reports the
    // current value.
    if (it != call.query.end())
        _shop.manage = it->second != "0";
    return page(200, "Velmora", std::string("<p>can_manage: ") + (_shop.manage ? "true" : "false") + "</p>");
}

} // namespace velmora::local::sample
