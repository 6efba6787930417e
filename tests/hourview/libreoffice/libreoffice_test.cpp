// The reports opened by LibreOffice, an independent reader: converted to CSV, they show their texts,
// numbers and computed sums. Skipped where soffice is missing.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "hourview/calc/calc_export.h"
#include "hourview/excel/excel_export.h"
#include "hourview/report/file_report_output.h"
#include "hourview/report/report_templates.h"
#include "tests/hourview/support/report_fixture.h"
#include "tests/support/temp_dir.h"

namespace hourview {
namespace {

using Csv = std::vector<std::vector<std::string>>;

const ReportTitle kTitle{"Meter1", "март 2024"};

double Energy(int day, int hour) {
    return day + hour / 100.0;
}

// The month's energy: every hour holds twice its half hour's.
double MonthEnergy(int days) {
    double sum = 0;
    for (int day = 1; day <= days; ++day)
        for (int hour = 0; hour < 24; ++hour)
            sum += 2 * Energy(day, hour);
    return sum;
}

// A program on the PATH; empty when there is none.
std::string FindProgram(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::stringstream folders(path == nullptr ? "" : path);
    for (std::string folder; std::getline(folders, folder, ':');)
        if (std::filesystem::exists(folder + "/" + name))
            return folder + "/" + name;
    return {};
}

// Fields as LibreOffice writes them; a text keeps its quotes, so "0" (text) differs from 0.
Csv ReadCsv(const std::filesystem::path& path) {
    std::ifstream in(path);
    Csv rows;
    for (std::string line; std::getline(in, line);) {
        std::vector<std::string> fields(1);
        bool quoted = false;
        for (char c : line) {
            if (c == '"')
                quoted = !quoted;
            if (c == ',' && !quoted)
                fields.emplace_back();
            else
                fields.back() += c;
        }
        rows.push_back(fields);
    }
    return rows;
}

// The field of a cell by 1-based row and column; empty outside.
std::string At(const Csv& csv, int row, int col) {
    if (row > static_cast<int>(csv.size()) || col > static_cast<int>(csv[row - 1].size()))
        return {};
    return csv[row - 1][col - 1];
}

// Each test converts its reports with one private LibreOffice profile, so that no user's settings
// or running instance interfere.
class LibreOfficeTest : public ::testing::Test {
  protected:
    void SetUp() override {
        soffice_ = FindProgram("soffice");
        if (soffice_.empty())
            GTEST_SKIP()
                << "soffice not found: install LibreOffice (Debian: libreoffice-calc-nogui) to open the "
                   "reports with it";
    }

    void Excel(const char* name, ReportForm form, const HourTable& table,
               const std::optional<ReportTemplateFile>& template_file = std::nullopt) {
        std::string label = "xx.yy";  // the month number comes from the label
        label.replace(0, 2, table.Cell(0, 1).substr(3, 2));
        FileReportOutput output(dir_.File(name));
        const std::optional<std::string> error =
            ExportToExcel(form, table, label, kTitle, template_file, output);
        ASSERT_FALSE(error) << *error;
    }
    void Calc(const char* name, ReportForm form, const HourTable& table) {
        FileReportOutput output(dir_.File(name));
        calc::TOOCalc office;
        const std::optional<std::string> error = ExportToCalc(form, table, kTitle, office, output);
        ASSERT_FALSE(error) << *error;
    }

    // Into the folder "out", by LibreOffice's name of the target format and filter.
    void Convert(const std::string& target, const std::string& files) {
        const std::string command = "cd '" + dir_.path().string() + "' && timeout 300 '" + soffice_ +
                                    "' -env:UserInstallation=file://" + dir_.File("profile") +
                                    " --headless --convert-to '" + target + "' --outdir out " + files +
                                    " > soffice.log 2>&1";
        ASSERT_EQ(std::system(command.c_str()), 0) << dir_.Read("soffice.log");
    }
    // Every sheet to its own file ("-1"), UTF-8 (76), texts quoted ("true" after the language).
    void ConvertToCsv(const std::string& files) {
        Convert("csv:Text - txt - csv (StarCalc):44,34,76,1,,0,true,true,true,false,false,-1", files);
    }

    struct PdfPages {
        int count = 0;
        bool landscape = false;
    };
    // What pdfinfo says of a PDF in "out".
    PdfPages Pages(const std::string& pdf) {
        const std::string command = "pdfinfo '" + (dir_.path() / "out" / pdf).string() + "' > '" +
                                    dir_.File("pdfinfo.txt") + "' 2>&1";
        EXPECT_EQ(std::system(command.c_str()), 0) << dir_.Read("pdfinfo.txt");
        PdfPages pages;
        std::istringstream info(dir_.Read("pdfinfo.txt"));
        for (std::string line; std::getline(info, line);) {
            if (line.starts_with("Pages:"))
                pages.count = std::stoi(line.substr(6));
            double width = 0, height = 0;
            if (std::sscanf(line.c_str(), "Page size: %lf x %lf", &width, &height) == 2)
                pages.landscape = width > height;
        }
        return pages;
    }
    // The text of one page, as pdftotext reads it.
    std::string PageText(const std::string& pdf, int page) {
        const std::string number = std::to_string(page);
        const std::string command = "pdftotext -f " + number + " -l " + number + " '" +
                                    (dir_.path() / "out" / pdf).string() + "' '" + dir_.File("page.txt") +
                                    "' 2>&1";
        EXPECT_EQ(std::system(command.c_str()), 0);
        return dir_.Read("page.txt");
    }
    Csv Sheet(const std::string& file) { return ReadCsv(dir_.path() / "out" / file); }
    static double Number(const std::string& field) { return std::strtod(field.c_str(), nullptr); }

    std::string soffice_;
    testsupport::TempDir dir_;
};

TEST_F(LibreOfficeTest, ExcelReportsOpenWithTheirTextsNumbersAndTemplate) {
    const std::string source = std::getenv("TRELMO_SOURCE_DIR");
    const HourTable april = hourview_test::MonthTable(30, "04.24", Energy);
    Excel("x1.xlsx", ReportForm::One, april);
    Excel("x1t.xlsx", ReportForm::One, april,
          ReportTemplateFile{source + "/tests/hourview/fixtures/report_template.xlsx"});
    Excel("x2.xlsx", ReportForm::Two, hourview_test::MonthTable(31, "03.24", Energy));
    ConvertToCsv("x1.xlsx x1t.xlsx x2.xlsx");

    Csv csv = Sheet("x1-Отчет.csv");
    EXPECT_EQ(At(csv, 2, 2), "4");
    EXPECT_EQ(At(csv, 4, 1), "\"Дата\"");
    EXPECT_EQ(At(csv, 5, 1), "01.04.2024");
    EXPECT_EQ(At(csv, 5, 2), "\"00:00\"");  // a text, not a time
    EXPECT_EQ(At(csv, 5, 3), "2");
    EXPECT_EQ(At(csv, 5, 5), "\"-\"");
    EXPECT_EQ(At(csv, 724, 1), "30.04.2024");
    EXPECT_EQ(At(csv, 724, 2), "\"23:00\"");
    EXPECT_EQ(At(csv, 724, 3), "60.46");

    // Form 1 in the template: its own cells stay around the month number and the data.
    csv = Sheet("x1t-Отчет.csv");
    EXPECT_EQ(At(csv, 1, 1), "\"Отчет о потреблении\"");
    EXPECT_EQ(At(csv, 2, 1), "\"Месяц\"");
    EXPECT_EQ(At(csv, 2, 2), "4");
    EXPECT_EQ(At(csv, 2, 3), "\"Счетчик\"");
    EXPECT_EQ(At(csv, 3, 2), "\"Час\"");
    EXPECT_EQ(At(csv, 4, 1), "01.04.2024");
    EXPECT_EQ(At(csv, 723, 2), "\"23:00\"");
    // The template's other sheet sums the report's energy column, recomputed on opening.
    const Csv total = Sheet("x1t-Итог.csv");
    EXPECT_EQ(At(total, 1, 1), "\"Всего, кВт·ч\"");
    EXPECT_NEAR(Number(At(total, 1, 2)), MonthEnergy(30), 1e-6);

    csv = Sheet("x2-Отчет.csv");
    EXPECT_EQ(At(csv, 11, 2), "3");
    EXPECT_EQ(At(csv, 14, 2), "\"0:00\"");
    EXPECT_EQ(At(csv, 14, 25), "\"23:00\"");
    EXPECT_EQ(At(csv, 45, 1), "31.03.2024");
    EXPECT_EQ(At(csv, 45, 25), "62.46");
}

TEST_F(LibreOfficeTest, CalcReportsComputeTheirSums) {
    Calc("c1.ods", ReportForm::One, hourview_test::MonthTable(30, "04.24", Energy));
    Calc("c2.ods", ReportForm::Two, hourview_test::MonthTable(28, "02.23", Energy));
    ConvertToCsv("c1.ods c2.ods");

    Csv csv = Sheet("c1-Лист1.csv");
    EXPECT_EQ(At(csv, 2, 3), "\"Энергия\"");
    EXPECT_EQ(At(csv, 3, 1), "01.04.2024");
    EXPECT_EQ(At(csv, 722, 2), "\"23:00\"");
    EXPECT_EQ(At(csv, 723, 1), "\"Всего за мес.\"");
    EXPECT_NEAR(Number(At(csv, 723, 3)), MonthEnergy(30), 1e-6);
    EXPECT_NEAR(Number(At(csv, 723, 4)), MonthEnergy(30), 1e-6);  // power: 2 x the half's energy
    EXPECT_EQ(At(csv, 723, 5), "0");                              // "-" texts add nothing

    csv = Sheet("c2-Лист1.csv");
    EXPECT_EQ(At(csv, 2, 2), "\"0-1\"");
    EXPECT_EQ(At(csv, 2, 26), "\"Итого за расчетный день\"");
    EXPECT_NEAR(Number(At(csv, 3, 26)), MonthEnergy(1), 1e-9);
    EXPECT_NEAR(Number(At(csv, 30, 26)), MonthEnergy(28) - MonthEnergy(27), 1e-9);
    EXPECT_EQ(At(csv, 31, 1), "\"ВСЕГО за месяц\"");
    EXPECT_NEAR(Number(At(csv, 31, 26)), MonthEnergy(28), 1e-6);
}

// The reports as printed, to PDF: form 2 of a 31-day month fits one landscape page, with the
// program's own template and without; form 1 runs portrait over pages that each repeat the caption
// row and carry the Russian header and footer.
TEST_F(LibreOfficeTest, PrintedReportsFitTheirPages) {
    if (FindProgram("pdfinfo").empty() || FindProgram("pdftotext").empty())
        GTEST_SKIP() << "pdfinfo or pdftotext not found: install poppler-utils to check the printed pages";
    const std::filesystem::path templates = DefaultTemplatesFolder(std::getenv("TRELMO_BIN_DIR"));
    const HourTable march = hourview_test::MonthTable(31, "03.24", Energy, "");
    Excel("x1.xlsx", ReportForm::One, march,
          ReportTemplateFile{DefaultTemplate(ReportForm::One, templates), true});
    Excel("x2.xlsx", ReportForm::Two, march,
          ReportTemplateFile{DefaultTemplate(ReportForm::Two, templates), true});
    Excel("x2n.xlsx", ReportForm::Two, march);
    Calc("c1.ods", ReportForm::One, march);
    Calc("c2.ods", ReportForm::Two, march);
    Convert("pdf", "x1.xlsx x2.xlsx x2n.xlsx c1.ods c2.ods");

    // The last hour's caption differs between the layouts with and without template.
    for (const auto& [pdf, last_hour] :
         {std::pair{"x2.pdf", "23-24"}, {"x2n.pdf", "23:00"}, {"c2.pdf", "23-24"}}) {
        const PdfPages pages = Pages(pdf);
        EXPECT_EQ(pages.count, 1) << pdf;
        EXPECT_TRUE(pages.landscape) << pdf;
        const std::string text = PageText(pdf, 1);
        for (const char* part : {"Счетчик Meter1, март 2024", "Страница 1 из 1", last_hour, "31.03.2024",
                                 "расчетный", "ВСЕГО за месяц"})
            EXPECT_NE(text.find(part), std::string::npos) << pdf << " lacks " << part << ":\n" << text;
        EXPECT_EQ(text.find("Page"), std::string::npos) << pdf;
    }
    for (const char* pdf : {"x1.pdf", "c1.pdf"}) {
        const PdfPages pages = Pages(pdf);
        EXPECT_GT(pages.count, 1) << pdf;
        EXPECT_FALSE(pages.landscape) << pdf;
        const std::string text = PageText(pdf, 2);
        for (const std::string& part :
             {std::string("Счетчик Meter1, март 2024"), std::string("Энергия, кВт·ч"),
              "Страница 2 из " + std::to_string(pages.count)})
            EXPECT_NE(text.find(part), std::string::npos) << pdf << " lacks " << part << ":\n" << text;
    }
}

}  // namespace
}  // namespace hourview
