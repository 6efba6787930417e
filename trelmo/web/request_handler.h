#pragma once
// Every request of the web interface, whatever its method: the generated pages of current data and
// configuration, and the files of the web folder.

#include <filesystem>
#include <memory>
#include <string_view>

#include "trelmo/web/page_cache.h"
#include "trelmo/web/static_file.h"
#include "trelmo/web/tables_source.h"
#include "trelmo/web/web_answer.h"

namespace trelmo {

inline constexpr char kNoCache[] = "no-cache";

struct WebSite {
    std::filesystem::path folder;  // the "web" folder with style sheets, scripts, pictures and pages
    const TablesSource& tables;
    // The folder's text files as last sent; copies of the site share them.
    std::shared_ptr<FolderTexts> texts = std::make_shared<FolderTexts>();
    // The generated pages last sent, while the tables are as they were; copies share them.
    std::shared_ptr<PageCache> pages = std::make_shared<PageCache>();
};

// `document` is the path of the request (before "?"), `query` the raw query text after "?",
// undecoded. Generated pages read the tables through the site's source.
WebAnswer Handle_Request(std::string_view document, std::string_view query, const WebSite& site);

}  // namespace trelmo
