#pragma once
// The viewer's window: the folder tree on the left; on the right the tabs "Таблица" (tool bar and
// the hourly table) and "Настройки".

#include <QMainWindow>
#include <filesystem>

#include "hourview/calc/oo_calc.h"
#include "hourview/report/document_opener.h"
#include "hourview/report/report_kind.h"
#include "hourview/table/profile_view.h"
#include "hourview/table/viewer_settings.h"
#include "hourview/ui/message_sink.h"

class QFileSystemModel;
class QTreeView;

namespace hourview {

class HourTableModel;

inline constexpr const char* kWindowTitle = "Почасовой расход электроэнергии";

class MainWindow : public QMainWindow {
  public:
    // `templates_folder` holds the program's own report templates (form1.xlsx, form2.xlsx).
    MainWindow(std::filesystem::path program_folder, std::filesystem::path templates_folder,
               MessageSink& messages, DocumentOpener& opener);

    // What the shown window does first: shows the file given on the command line, or else, once the
    // event loop runs, the box about downloading profiles (a file to show means the operator has one).
    void Start(const std::optional<QString>& open);
    // Reads a file, or clears the table for a folder, as selecting it in the tree does.
    void SelectPath(const QString& path);
    // "Перед просмотром профилей, скачайте их со счетчика. ..." once: conf_csv.ini remembers it was seen.
    void ShowStartupMessage();

    const ProfileView& View() const { return view_; }
    const ViewerSettings& Settings() const { return settings_; }

  private:
    QWidget* BuildTablePage();
    void OnNodeSelected(const QString& path);
    // What the operator must hear about the file just selected; empty when nothing.
    QString ReadWarning(ProfileView::Outcome outcome, const QString& path) const;
    void ExportExcel(ReportForm form);
    void ExportCalc(ReportForm form);
    void SaveSettings(const ViewerSettings& settings);

    std::filesystem::path folder_;
    std::filesystem::path templates_;
    MessageSink& messages_;
    DocumentOpener& opener_;
    ViewerSettings settings_;
    ProfileView view_;
    calc::TOOCalc calc_;
    QFileSystemModel* files_;
    QTreeView* tree_;
    HourTableModel* table_model_;
};

}  // namespace hourview
