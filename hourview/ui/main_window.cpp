#include "hourview/ui/main_window.h"

#include <QApplication>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QSignalBlocker>
#include <QSplitter>
#include <QStyle>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QToolBar>
#include <QTreeView>
#include <QVBoxLayout>

#include "hourview/calc/calc_export.h"
#include "hourview/excel/excel_export.h"
#include "hourview/report/folder_report_output.h"
#include "hourview/report/report_name.h"
#include "hourview/report/report_templates.h"
#include "hourview/ui/about_box.h"
#include "hourview/ui/hour_table_model.h"
#include "hourview/ui/settings_page.h"

namespace hourview {

MainWindow::MainWindow(std::filesystem::path program_folder, std::filesystem::path templates_folder,
                       MessageSink& messages, DocumentOpener& opener)
    : folder_(std::move(program_folder)),
      templates_(std::move(templates_folder)),
      messages_(messages),
      opener_(opener),
      settings_(LoadViewerSettings(folder_)) {
    setWindowTitle(kWindowTitle);

    const QString root = QString::fromStdString(TreeRoot(settings_, folder_).string());
    files_ = new QFileSystemModel(this);
    files_->setFilter(QDir::AllDirs | QDir::Files | QDir::NoDotAndDotDot);
    files_->setRootPath(root);
    tree_ = new QTreeView;
    tree_->setObjectName("ShellTreeView1");
    tree_->setModel(files_);
    tree_->setRootIndex(files_->index(root));  // the root itself is not shown
    tree_->setHeaderHidden(true);
    for (int column = 1; column < files_->columnCount(); ++column)
        tree_->hideColumn(column);
    connect(tree_->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) { OnNodeSelected(files_->filePath(current)); });

    auto* tabs = new QTabWidget;
    tabs->addTab(BuildTablePage(), "Таблица");
    auto* settings_page = new SettingsPage(
        settings_, [this](const ViewerSettings& s) { SaveSettings(s); }, tabs);
    settings_page->setObjectName("SettingsPage");
    tabs->addTab(settings_page, "Настройки");

    auto* splitter = new QSplitter;
    splitter->addWidget(tree_);
    splitter->addWidget(tabs);
    splitter->setStretchFactor(1, 3);
    setCentralWidget(splitter);
}

QWidget* MainWindow::BuildTablePage() {
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    auto* tools = new QToolBar(page);
    tools->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    auto add_action = [&](const char* name, QStyle::StandardPixmap icon, const QString& text,
                          const QString& hint, auto handler) {
        QAction* action = tools->addAction(style()->standardIcon(icon), text);
        action->setObjectName(name);
        action->setToolTip(hint);
        action->setStatusTip(hint);
        // The window is the context object, so the connection ends with it and no handler runs on
        // a destroyed window.
        connect(action, &QAction::triggered, this, handler);
    };
    add_action("ExcelForm1", QStyle::SP_DialogSaveButton, "Excel №1", "Сохранить в Excel. Форма №1",
               [this] { ExportExcel(ReportForm::One); });
    add_action("ExcelForm2", QStyle::SP_DialogSaveButton, "Excel №2", "Сохранить в Excel. Форма №2",
               [this] { ExportExcel(ReportForm::Two); });
    add_action("CalcForm1", QStyle::SP_FileDialogDetailedView, "Calc №1",
               "Сохранить в Open Office Calc. Форма №1", [this] { ExportCalc(ReportForm::One); });
    add_action("CalcForm2", QStyle::SP_FileDialogDetailedView, "Calc №2",
               "Сохранить в Open Office Calc. Форма №2", [this] { ExportCalc(ReportForm::Two); });
    add_action("About", QStyle::SP_MessageBoxInformation, "?", "О программе", [this] {
        auto* about = new AboutBox(this);
        about->setAttribute(Qt::WA_DeleteOnClose);
        // open() returns at once, so the box cannot live on the stack; the attribute above deletes
        // it when it closes.
        about->open();
    });
    layout->addWidget(tools);

    table_model_ = new HourTableModel(this);
    // view_ replaces the content of its table but not the object, so this address holds for the
    // window's whole life.
    table_model_->SetTable(&view_.Table());
    auto* grid = new QTableView(page);
    grid->setObjectName("StringGrid1");
    grid->setModel(table_model_);
    grid->verticalHeader()->hide();
    grid->verticalHeader()->setDefaultSectionSize(grid->fontMetrics().height() + 6);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    layout->addWidget(grid);
    return page;
}

void MainWindow::SelectPath(const QString& path) {
    const QModelIndex index = files_->index(path);
    if (index.isValid()) {
        // Without the blocker the change of the current node would call OnNodeSelected as well,
        // and the file would be read twice. The call at the end also covers a path the tree does
        // not know, and one that is already current.
        const QSignalBlocker quiet(tree_->selectionModel());
        tree_->setCurrentIndex(index);
        tree_->scrollTo(index);  // opens the folders above it
    }
    OnNodeSelected(path);
}

void MainWindow::Start(const std::optional<QString>& open) {
    if (open)
        SelectPath(*open);
    else
        QTimer::singleShot(0, this, [this] { ShowStartupMessage(); });
}

void MainWindow::ShowStartupMessage() {
    if (settings_.profile_hint_shown)
        return;
    settings_.profile_hint_shown = true;
    SaveViewerSettings(settings_, folder_);  // a folder that cannot keep it shows the box again
    messages_.Show(
        "Перед просмотром профилей, скачайте их со счетчика. Для этого разверните ОРС-сервер, выберите пункт "
        "меню "
        "Устройство - Скачать профиль мощности. ");
}

void MainWindow::OnNodeSelected(const QString& path) {
    const ProfileView::Outcome outcome = view_.Select(path.toStdString(), settings_.E_Shapka_Table);
    if (outcome == ProfileView::Outcome::Busy) {
        messages_.Show("Table is show");
        return;
    }
    table_model_->SetTable(&view_.Table());
    if (const QString warning = ReadWarning(outcome, path); !warning.isEmpty())
        messages_.Show(warning);
}

QString MainWindow::ReadWarning(ProfileView::Outcome outcome, const QString& path) const {
    // An empty table, a missing hour or another file's table must not pass for the file selected.
    const QString skipped = QString("пропущено нечитаемых строк: %1").arg(view_.SkippedLines());
    switch (outcome) {
        case ProfileView::Outcome::Empty:
            return "Файл " + path + " не содержит строк профиля мощности" +
                   (view_.SkippedLines() > 0 ? " (" + skipped + ")" : QString()) + ".";
        case ProfileView::Outcome::Shown:
            return view_.SkippedLines() > 0 ? "В файле " + path + " " + skipped + "." : QString();
        case ProfileView::Outcome::Unreadable:
            return "Не удалось прочитать файл " + path + ". Таблица осталась прежней.";
        case ProfileView::Outcome::Busy:
        case ProfileView::Outcome::Cleared:
        case ProfileView::Outcome::Ignored:
            break;
    }
    return QString();
}

void MainWindow::ExportExcel(ReportForm form) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    FolderReportOutput output(ReportsFolder(settings_, folder_),
                              ReportBaseName(view_.Source(), view_.Table(), form), opener_);
    const std::optional<std::string> error =
        ExportToExcel(form, view_.Table(), view_.MonthLabel(), MakeReportTitle(view_.Source(), view_.Table()),
                      ReportTemplate(settings_, form, folder_, templates_), output);
    QApplication::restoreOverrideCursor();
    if (error)
        messages_.Show(QString::fromStdString(*error));
}

void MainWindow::ExportCalc(ReportForm form) {
    FolderReportOutput output(ReportsFolder(settings_, folder_),
                              ReportBaseName(view_.Source(), view_.Table(), form), opener_);
    if (const std::optional<std::string> error =
            ExportToCalc(form, view_.Table(), MakeReportTitle(view_.Source(), view_.Table()), calc_, output))
        messages_.Show(QString::fromStdString(*error));
}

void MainWindow::SaveSettings(const ViewerSettings& settings) {
    // Captions, templates and the reports folder apply at once; the tree keeps its root until the next start.
    const bool hint_shown = settings_.profile_hint_shown;
    settings_ = settings;
    settings_.profile_hint_shown = hint_shown;
    if (!SaveViewerSettings(settings_, folder_))
        messages_.Show(QString("Не удалось сохранить настройки в ") + kSettingsFile);
}

}  // namespace hourview
