/*
 * Chooses an answer by exact document path: Page_Of names the generated pages, and everything else
 * is looked for in the web folder. A generated page gets its head and foot from page_frame.cpp,
 * with a table or data section between them where its kind has one. Pages that show the tables go
 * through the page cache under the tables' version; the frame-only ones need neither.
 */
#include "trelmo/web/request_handler.h"

#include <optional>
#include <utility>

#include "trelmo/web/config_table.h"
#include "trelmo/web/data_section.h"
#include "trelmo/web/page_frame.h"
#include "trelmo/web/page_text.h"
#include "trelmo/web/static_file.h"

namespace trelmo {
namespace {

// frame_only has nothing between head and foot; none sends the request on to the web folder.
enum class Page { data, signals, config, frame_only, none };

Page Page_Of(std::string_view document) {
    if (document == "/" || document == "/titek.php")
        return Page::data;
    if (document == "/tstek.php")
        return Page::signals;
    if (document == "/config.php")
        return Page::config;
    if (document == "/reg.php" || document == "/arch.php")
        return Page::frame_only;
    return Page::none;
}

// The pointers may be null for Page::frame_only alone, the one generated kind that does not
// dereference them.
std::shared_ptr<const std::string> Built(std::string_view document, std::string_view query, Page kind,
                                         const Tables* tables, const Catalogue* Params) {
    PageText page;
    Page_Head(page, document);
    if (kind == Page::config)
        Config_Table(page, *tables);
    else if (kind != Page::frame_only)
        Data_Section(page, kind == Page::data ? DataMode::ti : DataMode::ts, query, *tables, *Params);
    Page_Foot(page);
    return std::make_shared<const std::string>(page.Take());
}

// A page of the tables is sent again while they have not changed since it was built; the lookup
// and the building both happen while the tables are held, at the version seen.
WebAnswer Generated(std::string_view document, std::string_view query, Page kind, const WebSite& site) {
    std::shared_ptr<const std::string> body;
    if (kind == Page::frame_only) {
        body = Built(document, query, kind, nullptr, nullptr);
    } else {
        // The lambda fills `body` by reference, so it has to run before Read returns.
        site.tables.Read([&](const Tables& tables, const Catalogue& Params) {
            const std::optional<uint64_t> version = site.tables.Version();
            if (version)
                body = site.pages->Find(document, query, *version);
            if (body)
                return;
            body = Built(document, query, kind, &tables, &Params);
            // Without a version the page is still sent but not kept, since nothing could tell
            // later whether it had gone stale.
            if (version)
                site.pages->Keep(document, query, *version, body);
        });
    }
    return WebAnswer{std::move(body), kNoCache, kTypeHtml, nullptr};
}

}  // namespace

WebAnswer Handle_Request(std::string_view document, std::string_view query, const WebSite& site) {
    if (const Page kind = Page_Of(document); kind != Page::none)
        return Generated(document, query, kind, site);
    if (document == "/index-7.html") {
        WebAnswer answer = Html_File(site.folder, document, *site.texts);
        // An answer without content is returned as it came, with no caching rule added.
        if (!answer.Content().empty())
            answer.cache_control = kNoCache;
        return answer;
    }
    return Static_File(site.folder, document, *site.texts);
}

}  // namespace trelmo
