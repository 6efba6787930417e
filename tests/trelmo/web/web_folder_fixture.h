#pragma once
// A program folder with a "web" folder of every kind of file, and files beside it that must never
// be served: "cnf.ini" and "secret.css" (text types, so only the folder check stands between them
// and a client).

#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "tests/support/temp_dir.h"

namespace testsupport {

inline constexpr char kSecret[] = "SECRET-OUTSIDE-THE-WEB-FOLDER";

struct WebFolderFixture {
    WebFolderFixture() {
        namespace fs = std::filesystem;
        dir.Write("cnf.ini", std::string(kSecret) + "\n");
        dir.Write("secret.css", std::string(kSecret) + "\n");
        for (const char* folder : {"web", "web/css", "web/js", "web/img", "web/dir.css"})
            fs::create_directory(dir.path() / folder);
        dir.Write("web/css/style.css", "body { color: red; }\nh1 {}");
        dir.Write("web/index-7.html",
                  "<p>\xCE \xEF\xF0\xEE\xE3\xF0\xE0\xEC\xEC\xE5</p>\r\n");  // "О программе"
        dir.Write("web/help.html", "\xEF\xBB\xBF<p>Помощь</p>\n");
        dir.Write("web/js/html5.js", "var a = 1;\rvar b = 2;\r\n");
        dir.Write("web/img/logo.png", std::string("\x89PNG\r\n\x1A\n\0\0binary", 16));
        dir.Write("web/img/photo.jpg", "jpeg");
        dir.Write("web/img/anim.gif", "gif");
        dir.Write("web/a.css.png", "png after css");
        dir.Write("web/data.json", "{}");
        dir.Write("web/readme.txt", "text");
        dir.Write("web/alarm.php", "<?php ?>");
        dir.Write("web/empty.css", "");
        ::mkfifo(dir.File("web/fifo.css").c_str(), 0600);
        fs::create_symlink("css/style.css", dir.path() / "web/alias.css");
        fs::create_symlink("../secret.css", dir.path() / "web/out.css");
        fs::create_symlink(dir.File("secret.css"), dir.path() / "web/absolute.css");
        fs::create_symlink("..", dir.path() / "web/up");
        fs::create_symlink("/etc", dir.path() / "web/etc");
    }

    std::filesystem::path Web() const { return dir.path() / "web"; }

    TempDir dir;
};

}  // namespace testsupport
