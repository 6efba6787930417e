/*
 * Checks how a request path becomes the bytes of a file, from the whole answer down to the pieces
 * it is built from. The fixture lays out a temporary web folder and calls the request handler
 * directly, without a socket, so a failure here points to the handler or the file code and not to
 * HTTP. Parameterised suites list the types served and the paths that must give an empty answer.
 * Further down, the two ways of opening a file inside a folder are held against each other, and
 * the path and text conversions are tested on plain strings.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <ostream>
#include <string>

#include "platform/files/confined_open.h"
#include "tests/trelmo/web/direct_source.h"
#include "tests/trelmo/web/meter_tables.h"
#include "tests/trelmo/web/web_folder_fixture.h"
#include "trelmo/web/folder_file.h"
#include "trelmo/web/request_handler.h"
#include "trelmo/web/static_file.h"
#include "trelmo/web/text_body.h"

namespace trelmo {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// The order of the members matters: `source` is built from `tables` and `catalogue`, and `site`
// from `folder` and `source`, so each must be declared after what it uses.
class StaticFileTest : public ::testing::Test {
  protected:
    // Passes an empty query and takes the path as already decoded, so an escape such as "%2e"
    // reaches the handler as three literal characters.
    WebAnswer Get(std::string_view document) const { return Handle_Request(document, "", site); }

    // A file last changed an hour ago, as the files of a web folder mostly are.
    void Age(const std::string& relative) {
        const std::filesystem::path path = folder.Web() / relative;
        // Moves the stamp back from its present value; the bytes and the size stay as they were.
        std::filesystem::last_write_time(path,
                                         std::filesystem::last_write_time(path) - std::chrono::hours(1));
    }

    testsupport::WebFolderFixture folder;
    Tables tables = testsupport::Make_Tables({});
    Catalogue catalogue = testsupport::Make_Catalogue();
    testsupport::DirectSource source{tables, catalogue};
    WebSite site{folder.Web(), source};
};

struct TypeCase {
    const char* document;
    const char* type;
};

// GoogleTest picks this up by argument-dependent lookup; without it a failing case would be shown
// as the raw bytes of two pointers.
void PrintTo(const TypeCase& c, std::ostream* out) {
    *out << c.document;
}

class StaticTypeTest : public StaticFileTest, public ::testing::WithParamInterface<TypeCase> {};

TEST_P(StaticTypeTest, ServesListedTypesWithoutCacheControl) {
    const WebAnswer answer = Get(GetParam().document);
    // For text types this is the text of the file, for pictures the path of the file, so it shows
    // that something was found but not that a picture's bytes are right.
    EXPECT_FALSE(answer.Content().empty());
    EXPECT_EQ(answer.content_type, GetParam().type);
    EXPECT_EQ(answer.cache_control, "");
}

INSTANTIATE_TEST_SUITE_P(
    Types, StaticTypeTest,
    ::testing::Values(TypeCase{"/css/style.css", "text/css"}, TypeCase{"/help.html", "text/html"},
                      TypeCase{"/js/html5.js", "application/x-javascript"},
                      TypeCase{"/img/photo.jpg", "image/jpeg"}, TypeCase{"/img/anim.gif", "image/gif"},
                      TypeCase{"/img/logo.png", "image/png"},
                      // The last listed text found anywhere in the path decides.
                      TypeCase{"/a.css.png", "image/png"}, TypeCase{"/data.json", "application/x-javascript"},
                      // Links that stay inside the folder are followed.
                      TypeCase{"/alias.css", "text/css"}));

// The three files cover the three line ends: style.css has "\n" and a last line without an end,
// html5.js has a lone "\r" and a "\r\n". help.html is UTF-8 with a mark, so its two-byte letters
// must come out as one Windows-1251 byte each.
TEST_F(StaticFileTest, TextFilesAreSentLineByLineWithCrLfInWindows1251) {
    EXPECT_EQ(Get("/css/style.css").Content(), "body { color: red; }\r\nh1 {}\r\n");
    EXPECT_EQ(Get("/js/html5.js").Content(), "var a = 1;\r\nvar b = 2;\r\n");
    EXPECT_EQ(Get("/help.html").Content(), "<p>\xCF\xEE\xEC\xEE\xF9\xFC</p>\r\n");
}

// The file on disk is in Windows-1251 without a mark, so its letters pass through unchanged. Once
// it is removed, the answer must be as empty as for any missing file, "no-cache" included.
TEST_F(StaticFileTest, AboutPageIsHtmlWithoutCaching) {
    const WebAnswer answer = Get("/index-7.html");
    EXPECT_EQ(answer.Content(), "<p>\xCE \xEF\xF0\xEE\xE3\xF0\xE0\xEC\xEC\xE5</p>\r\n");
    EXPECT_EQ(answer.content_type, "text/html");
    EXPECT_EQ(answer.cache_control, "no-cache");
    std::filesystem::remove(folder.Web() / "index-7.html");
    const WebAnswer missing = Get("/index-7.html");
    EXPECT_EQ(missing.Content(), "");
    EXPECT_EQ(missing.cache_control, "");
}

TEST_F(StaticFileTest, PicturesAreSentFromTheFileChecked) {
    const WebAnswer answer = Get("/img/logo.png");
    // A picture's content is the path of its file; the bytes are read later through `picture`.
    EXPECT_EQ(answer.Content(), (folder.Web() / "img/logo.png").string());
    // Ends the test here if there is no picture, because the pointer is dereferenced below.
    ASSERT_TRUE(answer.picture);
    // The answer holds the file itself: a later swap of the name cannot change what is sent.
    std::filesystem::remove(folder.Web() / "img/logo.png");
    char head[4] = {};
    // Removing the name leaves the data in place as long as a descriptor is open. pread takes its
    // own offset, so the position of the shared descriptor does not move.
    EXPECT_EQ(::pread(answer.picture->Get(), head, sizeof head, 0), 4);
    EXPECT_EQ(std::string(head, 4), "\x89PNG");
}

TEST_F(StaticFileTest, CssFileChangedOnDiskIsServedAnew) {
    // Starts from a file whose last change lies well in the past, so that the copy kept can be
    // used for the requests that follow.
    Age("css/style.css");
    const WebAnswer first = Get("/css/style.css");
    // Unchanged, the text is sent from the copy kept, by whatever path it is asked.
    EXPECT_EQ(Get("/css/style.css").body, first.body);
    // A different spelling of the same file must lead to the same copy.
    EXPECT_EQ(Get("/css/./style.css").body, first.body);

    // This change also alters the size, to 4 bytes; the later ones keep those 4 bytes and are
    // harder to notice.
    folder.dir.Write("web/css/style.css", "p {}");
    EXPECT_EQ(Get("/css/style.css").Content(), "p {}\r\n");
    // Rewritten in place with as many bytes, at once and again after it settled.
    std::ofstream(folder.Web() / "css/style.css", std::ios::binary | std::ios::in) << "b {}";
    EXPECT_EQ(Get("/css/style.css").Content(), "b {}\r\n");
    // Changes the time without changing the text: whether the copy is kept or read again, the
    // answer must stay "b {}".
    Age("css/style.css");
    EXPECT_EQ(Get("/css/style.css").Content(), "b {}\r\n");
    // Adding std::ios::in opens the file without emptying it, so "i {}" overwrites the 4 bytes in
    // place. A check on the size alone would go on serving "b {}".
    std::ofstream(folder.Web() / "css/style.css", std::ios::binary | std::ios::in) << "i {}";
    EXPECT_EQ(Get("/css/style.css").Content(), "i {}\r\n");
}

// The parameter is a std::string and not a C string, because one of the paths has a NUL in the
// middle.
class NotFoundTest : public StaticFileTest, public ::testing::WithParamInterface<std::string> {};

TEST_P(NotFoundTest, GetsNoContent) {
    const WebAnswer answer = Get(GetParam());
    EXPECT_EQ(answer.Content(), "");
    // A picture could be attached even with empty content, so the pointer is checked on its own.
    EXPECT_EQ(answer.picture, nullptr);
    EXPECT_EQ(answer.cache_control, "");
}

// The length 19 in the NUL case counts 14 characters of "/css/style.css", the NUL and 4 of ".png";
// without it the string would end at the NUL and name a file that is served. Tests are named by
// index because paths hold characters that test names may not, so a case inserted in the middle
// renumbers those after it.
INSTANTIATE_TEST_SUITE_P(Cases, NotFoundTest,
                         ::testing::Values(
                             // Missing files, types not listed, an empty text, a folder, a FIFO.
                             "/missing.css", "/readme.txt", "/alarm.php", "/empty.css", "/dir.css",
                             "/fifo.css", "/css/STYLE.CSS", "/css/style.css/", "",
                             // Parent segments in every place.
                             "/../cnf.ini", "/../secret.css", "/css/../../secret.css", "/..", "/css/..",
                             "/./../secret.css", "/css/./../../secret.css",
                             "/..%2fsecret.css/../../secret.css",
                             // Backslashes, drive letters, colons, leading separators, absolute paths.
                             "/..\\secret.css", "/css\\..\\..\\secret.css", "/\\secret.css", "/C:/secret.css",
                             "/C:secret.css", "/css/style.css:x", "//secret.css", "///etc/passwd",
                             "//etc/ssl/openssl.cnf.css",
                             // Undecoded escapes are names, and no such names exist.
                             "/%2e%2e/secret.css", "/%2E%2E%2Fsecret.css", "/%c0%ae%c0%ae/secret.css",
                             // Control characters, a path without the leading slash, a very long path.
                             std::string("/css/style.css\0.png", 19), "/css/\x01style.css", "css/style.css",
                             "/" + std::string(5000, 'a') + ".css",
                             "/" + std::string(2000, 'a') + "/" + std::string(3000, 'b') + ".css",
                             // Links leading out of the folder.
                             "/out.css", "/absolute.css", "/up/secret.css", "/up/cnf.ini",
                             "/etc/ssl/openssl.cnf.css", "/etc/passwd.css"),
                         [](const auto& info) { return "case" + std::to_string(info.index); });

// `relative` has no leading slash: it is the form the open functions take, after the slash of the
// request has been dropped.
struct OpenCase {
    const char* relative;
    bool opens;
};

void PrintTo(const OpenCase& c, std::ostream* out) {
    *out << c.relative;
}

class OpenInFolderTest : public ::testing::TestWithParam<OpenCase> {
  protected:
    testsupport::WebFolderFixture folder;
};

// The kernel's check and the canonical-path check agree on links in and out of the folder.
TEST_P(OpenInFolderTest, BothChecksAgree) {
    // Each function is compared with the expected value and not just with the other, so both being
    // wrong in the same way is noticed too.
    EXPECT_EQ(platform::Open_In_Folder(folder.Web(), GetParam().relative).has_value(), GetParam().opens);
    EXPECT_EQ(platform::Open_In_Folder_Canonical(folder.Web(), GetParam().relative).has_value(),
              GetParam().opens);
}

// Parent segments are accepted as long as the path ends up inside, as in "./css/../css/style.css".
// dir.css and fifo.css lie inside the folder and are still refused, since one is a directory and
// the other a FIFO.
INSTANTIATE_TEST_SUITE_P(Paths, OpenInFolderTest,
                         ::testing::Values(OpenCase{"css/style.css", true}, OpenCase{"alias.css", true},
                                           OpenCase{"./css/../css/style.css", true},
                                           OpenCase{"out.css", false}, OpenCase{"absolute.css", false},
                                           OpenCase{"up/secret.css", false}, OpenCase{"etc/passwd", false},
                                           OpenCase{"../secret.css", false}, OpenCase{"dir.css", false},
                                           OpenCase{"fifo.css", false}, OpenCase{"missing.css", false}));

// Dots are ordinary characters unless a whole segment is "..": "..." and "a..b.css" are plain
// names and must come through untouched.
TEST(PathInFolderTest, DropsTheLeadingSlashOnly) {
    EXPECT_EQ(Path_In_Folder("/css/style.css"), "css/style.css");
    EXPECT_EQ(Path_In_Folder("/a/b/c.png"), "a/b/c.png");
    EXPECT_EQ(Path_In_Folder("/..."), "...");
    EXPECT_EQ(Path_In_Folder("/a..b.css"), "a..b.css");
}

// Both sides are std::string because the UTF-16 inputs contain NUL bytes; those cases give their
// length explicitly.
struct BodyCase {
    std::string bytes;
    std::string body;
};

// PrintToString escapes bytes that cannot be printed, which keeps the output readable for UTF-16
// and Windows-1251 input.
void PrintTo(const BodyCase& c, std::ostream* out) {
    *out << ::testing::PrintToString(c.bytes);
}

class TextBodyTest : public ::testing::TestWithParam<BodyCase> {};

TEST_P(TextBodyTest, DecodesByTheMarkAndEndsEveryLineWithCrLf) {
    EXPECT_EQ(Text_Body(GetParam().bytes), GetParam().body);
}

// "\r\n" counts as one line end, but "\n\r\n" as two, so "a\n\r\nb" has an empty line in the
// middle. An empty text gets no line end at all. In the UTF-8 case D0 90 becomes C0 and the euro
// sign E2 82 AC becomes 88. The pair D83D DE00 is one character and gives one "?", while a lone
// D800 followed by a single leftover byte gives two.
INSTANTIATE_TEST_SUITE_P(
    Texts, TextBodyTest,
    ::testing::Values(BodyCase{"", ""}, BodyCase{"a", "a\r\n"}, BodyCase{"a\r\n", "a\r\n"},
                      BodyCase{"a\nb", "a\r\nb\r\n"}, BodyCase{"a\rb\r", "a\r\nb\r\n"},
                      BodyCase{"a\n\nb", "a\r\n\r\nb\r\n"}, BodyCase{"a\n\r\nb", "a\r\n\r\nb\r\n"},
                      // No mark: the bytes are Windows-1251 already, 0x98 included.
                      BodyCase{"\xC0\x98\xFF", "\xC0\x98\xFF\r\n"},
                      // UTF-8 mark.
                      BodyCase{"\xEF\xBB\xBF\xD0\x90\xE2\x82\xAC\n", "\xC0\x88\r\n"},
                      // UTF-16 little and big endian; a character the code page lacks becomes "?".
                      BodyCase{std::string("\xFF\xFE\x10\x04\x0A\x00\x41\x00", 8), "\xC0\r\nA\r\n"},
                      BodyCase{std::string("\xFE\xFF\x04\x10\x00\x0A\x00\x41", 8), "\xC0\r\nA\r\n"},
                      BodyCase{std::string("\xFF\xFE\x3D\xD8\x00\xDE", 6), "?\r\n"},
                      BodyCase{std::string("\xFF\xFE\x00\xD8\x41", 5), "??\r\n"}));

}  // namespace
}  // namespace trelmo
