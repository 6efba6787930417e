#include "trelmo/web/request_handler.h"

#include "trelmo/web/config_table.h"
#include "trelmo/web/data_section.h"
#include "trelmo/web/page_frame.h"
#include "trelmo/web/static_file.h"

namespace trelmo {
namespace {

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

WebAnswer Generated(std::string_view document, std::string_view query, Page kind,
                    const TablesSource& source) {
    PageText page;
    Page_Head(page, document);
    if (kind != Page::frame_only) {
        source.Read([&](const Tables& tables, const Catalogue& Params) {
            if (kind == Page::config)
                Config_Table(page, tables);
            else
                Data_Section(page, kind == Page::data ? DataMode::ti : DataMode::ts, query, tables, Params);
        });
    }
    Page_Foot(page);
    return WebAnswer{std::make_shared<const std::string>(page.Take()), kNoCache, kTypeHtml, nullptr};
}

}  // namespace

WebAnswer Handle_Request(std::string_view document, std::string_view query, const WebSite& site) {
    if (const Page kind = Page_Of(document); kind != Page::none)
        return Generated(document, query, kind, site.tables);
    if (document == "/index-7.html") {
        WebAnswer answer = Html_File(site.folder, document, *site.texts);
        if (!answer.Content().empty())
            answer.cache_control = kNoCache;
        return answer;
    }
    return Static_File(site.folder, document, *site.texts);
}

}  // namespace trelmo
