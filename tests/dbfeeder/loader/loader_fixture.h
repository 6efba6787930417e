/*
 * Lets scan tests drive the loader from file to table: a test writes files with Put, sets the
 * clock, runs a scan and reads back tables, folder and messages. SetUp builds the database,
 * settings and log first, because the context and the scans are made from them. The context works
 * on the fixture's own settings, so a test may change them after SetUp and the next scan follows.
 * Block and Join make the line lists that Put writes.
 */
#pragma once
// A loader over a fresh test database (SQLite or PostgreSQL), an input folder, a log that keeps
// every message and a clock the test sets.

#include <gtest/gtest.h>

#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "dbfeeder/core/loader_context.h"
#include "dbfeeder/loader/loader_scans.h"
#include "platform/codepage/cp1251.h"
#include "tests/dbfeeder/support/test_databases.h"
#include "tests/support/temp_dir.h"

namespace dbfeeder::testing {

class LoaderTest : public ::testing::TestWithParam<DatabaseKind> {
  protected:
    void SetUp() override {
        fresh_ = std::make_unique<TestDatabase>(GetParam());
        // The skip returns from SetUp while db_, log_ and scans_ are still null. TearDown still
        // runs then, and it touches only messages_.
        if (!fresh_->Available())
            GTEST_SKIP() << fresh_->SkipReason();
        db_ = MakeQtDatabase();
        ASSERT_TRUE(db_->Open(fresh_->ConnectionString())) << db_->LastError().text;
        std::filesystem::create_directory(dir_.path() / "SQL");
        settings_.dir_input = (dir_.path() / "SQL").string();
        settings_.type_database = DatabaseType::PostgreSqlSqlite;
        log_ = std::make_unique<MessageLog>(dir_.File("error_log.log"), SystemClock());
        // Copies the newest line at each change. Logged and the dump in TearDown read this copy,
        // not the log file.
        log_->OnChange([this] { messages_.push_back(log_->Lines().back()); });
        // The clock is a callback that reads now_ at each call, so Set_Time also takes effect on
        // scans that already exist.
        context_ = std::make_unique<LoaderContext>(LoaderContext{
            *db_, settings_, state_, *log_, hooks_, [this] { return now_; }, dir_.path().string() + "/"});
        // The constant makes retry file names predictable: at 14:07:00 and 0 milliseconds the name
        // begins with ti2t05_03_2025_14_07_00_0007, the last digit being this 7.
        scans_ = std::make_unique<LoaderScans>(*context_, [] { return 7; });
        Set_Time(2025, 3, 5, 14, 7, 0);
    }

    void TearDown() override {
        if (HasFailure())
            for (const std::string& m : messages_)
                std::cerr << "log: " << m << "\n";
    }

    void Set_Time(int y, int mo, int d, int h, int mi, int s) {
        // The fields are taken as local time. The encoded value is dereferenced unchecked, so they
        // must form a real date.
        now_ = platform::FromOleLocal(*platform::EncodeDateTime({y, mo, d, h, mi, s, 0}));
    }

    // Writes a file into the input folder in the files' code page.
    std::string Put(const std::string& name, const std::vector<std::string>& lines) {
        // Every line gets CR LF, the last one too. The value returned from Write lets a test go on
        // to measure the file.
        std::string text;
        for (const std::string& line : lines)
            text += line + "\r\n";
        return dir_.Write("SQL/" + name, platform::Utf8ToCp1251(text));
    }
    bool In_Folder(const std::string& name) const {
        return std::filesystem::exists(dir_.path() / "SQL" / name);
    }
    std::vector<std::string> Folder() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(dir_.path() / "SQL"))
            names.push_back(entry.path().filename().string());
        // Directory iteration has no defined order, so the names are sorted to be compared as a
        // list.
        std::sort(names.begin(), names.end());
        return names;
    }

    std::vector<SqlRow> Query(const std::string& sql) {
        std::vector<SqlRow> rows;
        // A failing statement marks the test as failed but does not stop it. Callers take cells
        // with at(0), which throws on an empty result instead of reading past its end.
        EXPECT_TRUE(db_->Exec(sql, {}, &rows)) << sql << ": " << db_->LastError().text;
        return rows;
    }
    // A cell as text, numbers with two decimals, NULL as "NULL".
    static std::string Text(const SqlValue& value) {
        if (std::holds_alternative<std::monostate>(value))
            return "NULL";
        // A whole number is printed without decimals: the integer 3 gives "3", the double 3 gives
        // "3.00". Decimals evens this out.
        if (const auto* i = std::get_if<long long>(&value))
            return std::to_string(*i);
        if (const auto* d = std::get_if<double>(&value)) {
            char text[64];
            std::snprintf(text, sizeof text, "%.2f", *d);
            return text;
        }
        std::string s = std::get<std::string>(value);
        // PostgreSQL pads fixed-width character columns with blanks, so trailing ones are cut
        // before comparing.
        while (!s.empty() && s.back() == ' ')
            s.pop_back();
        return s;
    }
    std::vector<std::string> Column(const std::string& sql) {
        std::vector<std::string> out;
        for (const SqlRow& row : Query(sql))
            out.push_back(Text(row.at(0)));
        return out;
    }
    // Numbers of a column with two decimals (engines hand back whole numbers as integers).
    std::vector<std::string> Decimals(const std::string& sql) {
        std::vector<std::string> out;
        for (const SqlRow& row : Query(sql)) {
            // The integer 5 and the text "5.00" both end as "5.00", so one expectation serves both
            // engines. A text that is no number makes stod throw, and NULL passes through as
            // "NULL".
            const SqlValue& v = row.at(0);
            if (const auto* i = std::get_if<long long>(&v))
                out.push_back(Text(SqlValue{static_cast<double>(*i)}));
            else if (const auto* s = std::get_if<std::string>(&v))
                out.push_back(Text(SqlValue{std::stod(*s)}));
            else
                out.push_back(Text(v));
        }
        return out;
    }
    // Letter case of Latin letters aside: PostgreSQL lists its tables in lower case.
    bool Logged(const std::string& part) const {
        // Works on single bytes. The bytes of a Cyrillic letter in UTF-8 lie outside A to Z, so
        // they stay intact and Cyrillic text has to match in case.
        const auto lower = [](std::string s) {
            for (char& c : s)
                if (c >= 'A' && c <= 'Z')
                    c = static_cast<char>(c - 'A' + 'a');
            return s;
        };
        for (const std::string& m : messages_)
            if (lower(m).find(lower(part)) != std::string::npos)
                return true;
        return false;
    }

    // Members are destroyed in reverse order: the scans and the context go before the log,
    // settings and database they were built from, and the connection goes before the test
    // database.
    std::unique_ptr<TestDatabase> fresh_;
    std::unique_ptr<Database> db_;
    testsupport::TempDir dir_;
    LoaderSettings settings_;
    LoaderState state_;
    std::unique_ptr<MessageLog> log_;
    NoLoaderHooks hooks_;
    std::chrono::system_clock::time_point now_;
    std::unique_ptr<LoaderContext> context_;
    std::unique_ptr<LoaderScans> scans_;
    std::vector<std::string> messages_;
};

// The lines of one block as the hand-off writer makes them.
inline std::vector<std::string> Block(const std::string& meter, const std::string& time,
                                      const std::vector<std::pair<std::string, std::string>>& entries) {
    // Gives 3 + 3n lines: prefixed meter name, entry count, time, then tag, value and "0" for each
    // entry. Two entries make nine lines. The count is taken from the list, so a block with a
    // wrong count must be written by hand.
    std::vector<std::string> lines = {"TI1min_" + meter, std::to_string(entries.size()), time};
    for (const auto& [tag, value] : entries) {
        lines.push_back(tag);
        lines.push_back(value);
        lines.push_back("0");
    }
    return lines;
}

inline std::vector<std::string> Join(std::initializer_list<std::vector<std::string>> parts) {
    std::vector<std::string> out;
    for (const auto& part : parts)
        out.insert(out.end(), part.begin(), part.end());
    return out;
}

}  // namespace dbfeeder::testing
