/*
 * Registers component categories and class marks in an in-memory registry tree and reads them
 * back, both through the query functions and through the raw keys, so the key layout is held fixed
 * as well. The last case sets LC_ALL for the whole process and puts it back.
 */
#include "platform/registry/component_categories.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

constexpr CATID kCategory{0x63D5F432, 0xCFE4, 0x11D1, {0xB2, 0xC8, 0x00, 0x60, 0x08, 0x3B, 0xA1, 0xFB}};
constexpr CLSID kServerA{0x11111111, 0x2222, 0x3333, {4, 4, 5, 5, 5, 5, 5, 5}};
constexpr CLSID kServerB{0x11111112, 0x2222, 0x3333, {4, 4, 5, 5, 5, 5, 5, 5}};

TEST(ComponentCategories, DescriptionIsKeptPerLocaleAndCutAt127Characters) {
    RegistryData data;
    ASSERT_TRUE(RegisterCategory(data, kCategory, 0x409, "OPC Daten Server V2.0"));
    EXPECT_EQ(data.GetValue("Component Categories\\{63D5F432-CFE4-11D1-B2C8-0060083BA1FB}", "409"),
              "OPC Daten Server V2.0");
    EXPECT_EQ(CategoryDescription(data, kCategory, 0x419), "OPC Daten Server V2.0");  // falls back
    std::string russian;
    // 130 letters make 260 bytes. Cutting at 127 characters leaves 254; a cut counted in bytes
    // would leave 127 and split a letter.
    for (int i = 0; i < 130; ++i)
        russian += "Ж";  // two bytes each
    RegisterCategory(data, kCategory, 0x419, russian);
    const std::string kept = *CategoryDescription(data, kCategory, 0x419);
    EXPECT_EQ(kept.size(), 127u * 2);
    UnRegisterCategory(data, kCategory);
    EXPECT_FALSE(CategoryDescription(data, kCategory, 0x409));
}

TEST(ComponentCategories, MarksFindTheImplementingClassesAndUnmarkingTidiesUp) {
    RegistryData data;
    MarkClass(data, kServerA, kCategory, CategoryMark::Implemented);
    MarkClass(data, kServerB, kCategory, CategoryMark::Required);
    // Server B is merely marked as requiring the category, which does not make it an implementer.
    EXPECT_EQ(ClassesImplementing(data, kCategory), std::vector<CLSID>{kServerA});
    MarkClass(data, kServerB, kCategory, CategoryMark::Implemented);
    EXPECT_EQ(ClassesImplementing(data, kCategory).size(), 2u);
    UnmarkClass(data, kServerA, kCategory, CategoryMark::Implemented);
    EXPECT_EQ(ClassesImplementing(data, kCategory), std::vector<CLSID>{kServerB});
    // Server A had one implemented category, so removing that mark takes the emptied parent key
    // too.
    EXPECT_FALSE(data.KeyExists("CLSID\\" + GuidToString(kServerA) + "\\Implemented Categories"));
    EXPECT_TRUE(data.KeyExists("CLSID\\" + GuidToString(kServerB) + "\\Required Categories\\" +
                               GuidToString(kCategory)));
}

TEST(ComponentCategories, UserLocaleComesFromTheLanguageSettings) {
    const char* saved = std::getenv("LC_ALL");
    // Copied because setenv may invalidate the pointer getenv returned.
    const std::string keep = saved ? saved : "";
    ::setenv("LC_ALL", "ru_RU.UTF-8", 1);
    EXPECT_EQ(UserDefaultLocale(), 0x419u);
    ::setenv("LC_ALL", "de_DE.UTF-8", 1);
    // German settings get no identifier of their own here and fall to 0x409.
    EXPECT_EQ(UserDefaultLocale(), 0x409u);
    saved ? ::setenv("LC_ALL", keep.c_str(), 1) : ::unsetenv("LC_ALL");
}

}  // namespace
}  // namespace platform
