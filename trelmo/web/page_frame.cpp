/*
 * Writes the fixed markup that opens and closes a generated page around the content added between
 * Page_Head and Page_Foot. Both frames are written in UTF-8 through PageText, which turns them
 * into Windows-1251, and the finished bytes are kept in static locals and appended as they are.
 * Two sections and a div stay open between the two calls, so each head needs its foot. The path is
 * only compared, never written into the page, and the rest is literals, which is why nothing here
 * is escaped.
 */
#include "trelmo/web/page_frame.h"

#include <algorithm>
#include <array>
#include <string>

namespace trelmo {
namespace {

// Both views point at string literals, which lets the menu tables be constexpr.
struct MenuEntry {
    std::string_view caption;
    std::string_view href;
};

// The root shows the same page as "/titek.php", so title and menu treat the two alike.
bool Is_Data_Page(std::string_view path) {
    return path == "/" || path == "/titek.php";
}

// Empty for a page without a title element.
std::string_view Title(std::string_view path) {
    if (Is_Data_Page(path))
        return "Текущие данные. Web-интерфейс ОРС-сервера.";
    if (path == "/tstek.php")
        return "Текущие сигналы. Web-интерфейс ОРС-сервера.";
    if (path == "/reg.php")
        return "Журнал событий. Web-интерфейс ОРС-сервера.";
    if (path == "/arch.php")
        return "Архив измерений. Web-интерфейс ОРС-сервера.";
    // "/config.php" ends here too, so its head has no title element.
    return {};
}

// The array reference fixes the length at four: a menu of another size does not compile. `current`
// is compared with href as written, so it has no leading slash, and an empty one marks no entry.
void Menu(PageText& page, std::string_view list_class, const MenuEntry (&entries)[4],
          std::string_view current) {
    page.Markup("<ul class=\"").Markup(list_class).Markup("\">").End_Line();
    for (const MenuEntry& entry : entries) {
        page.Markup("<li><a ");
        // The blank that ends this piece keeps the class apart from the href that follows.
        if (entry.href == current)
            page.Markup("class=\"current\" ");
        page.Markup("href=\"")
            .Markup(entry.href)
            .Markup("\">")
            .Markup(entry.caption)
            .Markup("</a></li>")
            .End_Line();
    }
    page.Line("</ul>");
}

// Links to style sheets, scripts and pages are relative, so they resolve as meant only for
// documents at the top level, as all of kPaths are.
void Write_Head(PageText& page, std::string_view path) {
    page.Line("<!DOCTYPE html>");
    page.Line("<html lang=\"ru\">");
    page.Line("<head>");
    if (const std::string_view title = Title(path); !title.empty())
        page.Markup("<title>").Markup(title).Markup("</title>").End_Line();
    // Has to name the encoding PageText produces, or browsers would misread the Cyrillic text.
    page.Line("<meta charset=\"Windows-1251\">");
    // Phones lay the page out at their own width, where the style sheet's narrow layout applies.
    page.Line("<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">");
    // The order matters: between rules of equal weight the later sheet wins, so the reset comes
    // first.
    for (const std::string_view sheet : {"css/reset.css", "css/grid.css", "css/style.css"})
        page.Markup("<link rel=\"stylesheet\" href=\"")
            .Markup(sheet)
            .Markup("\" type=\"text/css\" media=\"all\">")
            .End_Line();
    page.Line("<!--[if lt IE 7]>");
    page.Line("<link rel=\"stylesheet\" href=\"css/ie/ie6.css\" type=\"text/css\" media=\"screen\">");
    page.Line("<![endif]-->");
    page.Line("<!--[if lt IE 9]>");
    page.Line("<script type=\"text/javascript\" src=\"js/html5.js\"></script>");
    page.Line("<![endif]-->");
    page.Line("</head>");
    page.Line("");

    page.Line("<body id=\"page2\">");
    page.Line("<!-- header -->");
    page.Line("<header>");
    page.Line("<div class=\"container_12\">");
    page.Line("<div class=\"logo\">");
    page.Line("<h1><a href=\"titek.php\">OPC-сервер Trelmo</a></h1>");
    page.Line("<span>Текущие данные и конфигурация</span>");
    page.Line("</div>");
    page.Line("<a href=\"#\" class=\"rss\"></a>");
    page.Line("<nav>");
    static constexpr MenuEntry kMenu[] = {{"Данные", "titek.php"},
                                          {"Конфигурация", "config.php"},
                                          {"Помощь", "help.html"},
                                          {"О программе", "index-7.html"}};
    // Stays empty for paths such as "/tstek.php" or "/reg.php", which have no menu entry of their
    // own.
    std::string_view current;
    if (Is_Data_Page(path))
        current = "titek.php";
    else if (path == "/config.php")
        current = "config.php";
    Menu(page, "menu", kMenu, current);
    page.Line("</nav>");
    page.Line("</div>");
    page.Line("</header>");
    // Left open for the page's own part; the foot closes them.
    page.Line("<section id=\"main-banner\">");
    page.Line("<section id=\"content\">");
    page.Line("<div class=\"container_12\">");
}

// The first three lines close what Write_Head left open, innermost first: the div, then the two
// sections. A container added or removed there needs the same change here.
void Write_Foot(PageText& page) {
    page.Line("</div>");
    page.Line("</section>");
    page.Line("</section>");
    page.Line("<!-- footer -->");
    page.Line("<footer>");
    page.Line("<div class=\"container_12\">");
    page.Line("<div class=\"indent\">");
    page.Line("<nav>");
    static constexpr MenuEntry kFooterMenu[] = {{"Текущие данные счетчиков", "titek.php"},
                                                {"Конфигурация ОРС-сервера", "config.php"},
                                                {"Помощь", "help.html"},
                                                {"О программе", "index-7.html"}};
    // The footer marks no current entry, so its bytes are the same for every page.
    Menu(page, "footer-menu", kFooterMenu, {});
    page.Line("</nav>");
    page.Line("</div>");
    page.Line("<div class=\"authors\">");
    page.Line(
        "<div class=\"vlinks\">Trelmo: опрос счетчиков СЭБ-2А и ПСЧ. <a "
        "href=\"index-7.html\">Разработчики</a></div>");
    page.Line(
        "<div class=\"v\">Страницы только для чтения. <a href=\"help.html\">Как читать данные</a></div>");
    page.Line("</div>");
    page.Line("</div>");
    page.Line("</footer>");
    page.Line("</body>");
    page.Line("</html>");
}

// The frames are the same for every request of a path: encoded once.
std::string Encoded_Head(std::string_view path) {
    PageText page;
    Write_Head(page, path);
    return page.Take();
}

std::string Encoded_Foot() {
    PageText page;
    Write_Foot(page);
    return page.Take();
}

}  // namespace

// Paths in kPaths get a head encoded beforehand. They are the six that Page_Of in
// request_handler.cpp maps to generated pages; one added only there would still get its head, but
// encoded anew at each request.
void Page_Head(PageText& page, std::string_view path) {
    static constexpr std::array<std::string_view, 6> kPaths = {"/",           "/titek.php", "/tstek.php",
                                                               "/config.php", "/reg.php",   "/arch.php"};
    // All six heads are encoded at the first call, whichever path it is for. The language makes
    // other threads wait while a static local is initialised, and afterwards the array is only
    // read.
    static const std::array<std::string, kPaths.size()> heads = [] {
        std::array<std::string, kPaths.size()> encoded;
        for (std::size_t i = 0; i < kPaths.size(); ++i)
            encoded[i] = Encoded_Head(kPaths[i]);
        return encoded;
    }();
    // The position in kPaths is also the index in heads: "/config.php" is found at 3 and takes
    // heads[3].
    const auto known = std::find(kPaths.begin(), kPaths.end(), path);
    if (known != kPaths.end())
        page.Encoded(heads[static_cast<std::size_t>(known - kPaths.begin())]);
    else
        page.Encoded(Encoded_Head(path));
}

void Page_Foot(PageText& page) {
    static const std::string foot = Encoded_Foot();
    page.Encoded(foot);
}

}  // namespace trelmo
