/*
 * Builds the loader's window and notification-area icon in code and ties both to the Feeder it
 * owns. Changes in the controls are passed to the feeder at once, while saving them takes a press
 * of the save button. The feeder answers through callbacks for the log and the connection, and
 * through the LoaderHooks overrides for the file list, the write indicator and event processing.
 * The controls must exist before those callbacks are registered. Start then loads the settings
 * into the controls, starts the feeder and either hides the window behind its icon or shows it.
 */
#include "dbfeeder/ui/main_window.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QCursor>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QTimeEdit>
#include <QVBoxLayout>

#include "common/build_version.h"
#include "dbfeeder/ui/extra_settings_dialog.h"

namespace dbfeeder {
namespace {

const QString kTitle = QStringLiteral("Загрузчик данных");
constexpr int kBlankAnswer = -1234567;

// QString::fromStdString reads the bytes as UTF-8, so text in another encoding has to be converted
// before it gets here.
QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

// The button is created without a parent; it gets one, and with it an owner, when its row is added
// to the grid of the central widget.
QPushButton* Button(const char* name, const QString& text) {
    auto* button = new QPushButton(text);
    button->setObjectName(QString::fromLatin1(name));
    return button;
}

// The indicator is a circle: a round label whose colour changes.
void Paint(QLabel* shape, bool writing) {
    // The radius of 8 is half of the 16 pixel size set in BuildControls, which is what makes the
    // square label round; change both together.
    shape->setStyleSheet(QStringLiteral("background-color: %1; border: 1px solid black; border-radius: 8px;")
                             .arg(writing ? QStringLiteral("red") : QStringLiteral("blue")));
    // The state is also kept as a property, so it can be read without parsing the style sheet.
    shape->setProperty("writing", writing);
}

QIcon TrayIcon() {
    QPixmap picture(32, 32);
    // A new pixmap has undefined contents, so it is cleared before the ellipses are drawn.
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(QColor(30, 90, 180));
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(2, 8, 28, 18);
    painter.setBrush(QColor(250, 250, 250));
    painter.drawEllipse(8, 11, 16, 6);
    return QIcon(picture);
}

// Fields are padded with zeros: day 5 of month 3 begins with 05.03 and hour 7 shows as 07.
QString Stamp(const platform::DateTime& t) {
    return QString::asprintf("%02d.%02d.%04d %02d:%02d:%02d", t.day, t.month, t.year, t.hour, t.minute,
                             t.second);
}

}  // namespace

// The feeder receives this window as its hooks while the control pointers are not yet set, so no
// hook may be called before BuildControls has run.
MainWindow::MainWindow(const std::string& program_folder, WindowServices services, Clock clock)
    : services_(std::move(services)), clock_(clock), feeder_(program_folder, *this, clock) {
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(kTitle);
    setCentralWidget(BuildControls());
    resize(925, 580);
    // The position is left to the system when there is no screen. On a free area of 1920 by 1040
    // at the origin the centre is (959, 519); less the window's own centre (462, 289), the window
    // goes to (497, 230).
    if (const QScreen* screen = QApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    BuildTray();
    feeder_.Log().OnChange([this] { ShowLog(); });
    feeder_.OnConnectionEvent([this](ConnectionEvent event) { ShowConnectionEvent(event); });
    feeder_.LoaderCycle().OnConnectionShown([this](bool connected) {
        label_connect_->setText(connected ? QStringLiteral("Есть соединение")
                                          : QStringLiteral("Нет соединения"));
    });
}

MainWindow::~MainWindow() {
    // Members are destroyed after this body, so the feeder outlives it for a moment. Detaching
    // these callbacks first keeps log lines and connection events raised during its shutdown from
    // updating the window.
    feeder_.Log().OnChange(nullptr);
    feeder_.OnConnectionEvent(nullptr);
    if (tray_)
        tray_->hide();
}

QWidget* MainWindow::BuildControls() {
    auto* central = new QWidget;
    auto* grid = new QGridLayout(central);

    filedir_ = new QLineEdit;
    filedir_->setObjectName(QStringLiteral("filedir"));
    spin_timer_ = new QSpinBox;
    spin_timer_->setObjectName(QStringLiteral("SpinTimer"));
    // QSpinBox clamps to its range, so a loaded interval outside these limits shows as the nearest
    // end.
    spin_timer_->setRange(1, 1000000);
    date_time_picker1_ = new QTimeEdit;
    date_time_picker1_->setObjectName(QStringLiteral("DateTimePicker1"));
    date_time_picker1_->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    can_delete_days_ = new QCheckBox(QStringLiteral("Удалять временные таблицы из базы"));
    can_delete_days_->setObjectName(QStringLiteral("CanDeleteDays_TI1min"));
    days_delete_ = new QSpinBox;
    days_delete_->setObjectName(QStringLiteral("DaysDelet_TI1min"));
    days_delete_->setRange(0, 100000);
    memo_files_ = new QListWidget;
    memo_files_->setObjectName(QStringLiteral("MemoFiles"));
    list_box_log_ = new QListWidget;
    list_box_log_->setObjectName(QStringLiteral("ListBoxLog"));
    label_connect_ = new QLabel(QStringLiteral("Нет соединения"));
    label_connect_->setObjectName(QStringLiteral("LabelConnect"));
    labelcnct_ = new QLabel;
    labelcnct_->setObjectName(QStringLiteral("Labelcnct"));
    shape_ = new QLabel;
    shape_->setObjectName(QStringLiteral("Shape"));
    shape_->setFixedSize(16, 16);
    Paint(shape_, false);
    auto* version = new QLabel(QStringLiteral("Версия 1.14"));
    version->setObjectName(QStringLiteral("Label6"));
    // The window's own "Версия" stays as the operators know it; the build's version stands beside it.
    auto* build = new QLabel(QStringLiteral("Сборка %1").arg(common::kBuildVersion));
    build->setObjectName(QStringLiteral("BuildVersion"));

    QPushButton* save = Button("Button1", QStringLiteral("Сохранить настройки"));
    QPushButton* connection = Button("Button2", QStringLiteral("Настройка соединения"));
    QPushButton* pack = Button("Button7", QStringLiteral("Упаковать вручную"));
    QPushButton* more = Button("Button8", QStringLiteral("Дополнительно"));

    // The last item of each line advances row, and items before it on the same line use it
    // unchanged. A new line has to keep this pattern or later widgets overlap.
    int row = 0;
    grid->addWidget(new QLabel(QStringLiteral("Директория с файлами")), row, 0);
    grid->addWidget(filedir_, row++, 1, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("Интервал записи данных (сек)")), row, 0);
    grid->addWidget(spin_timer_, row++, 1);
    grid->addWidget(new QLabel(QStringLiteral("В это время происходит упаковка таблиц ТИ с инт 1 мин:")), row,
                    0);
    grid->addWidget(date_time_picker1_, row++, 1);
    auto* days = new QHBoxLayout;
    days->addWidget(can_delete_days_);
    days->addWidget(new QLabel(QStringLiteral("через")));
    days->addWidget(days_delete_);
    days->addWidget(new QLabel(QStringLiteral("дней")));
    days->addStretch();
    grid->addLayout(days, row++, 0, 1, 4);
    auto* buttons = new QHBoxLayout;
    for (QPushButton* button : {save, connection, pack, more})
        buttons->addWidget(button);
    buttons->addStretch();
    grid->addLayout(buttons, row++, 0, 1, 4);
    auto* state = new QHBoxLayout;
    state->addWidget(label_connect_);
    state->addWidget(labelcnct_);
    state->addStretch();
    state->addWidget(shape_);
    state->addWidget(new QLabel(QStringLiteral("Идёт запись в БД")));
    grid->addLayout(state, row++, 0, 1, 4);
    grid->addWidget(new QLabel(QStringLiteral("Логи:")), row, 0);
    grid->addWidget(new QLabel(QStringLiteral("Файлы:")), row++, 2);
    grid->addWidget(list_box_log_, row, 0, 1, 2);
    grid->addWidget(memo_files_, row++, 2, 1, 2);
    grid->setRowStretch(row - 1, 1);
    grid->addWidget(build, row, 2, Qt::AlignRight);
    grid->addWidget(version, row, 3, Qt::AlignRight);

    connect(save, &QPushButton::clicked, this, [this] { OnSaveSettings(); });
    connect(connection, &QPushButton::clicked, this, [this] { OnConfigureConnection(); });
    connect(pack, &QPushButton::clicked, this, [this] { OnPackManually(); });
    connect(more, &QPushButton::clicked, this, [this] { OnExtraSettings(); });
    // textChanged fires for each edit, typed or made by setText, so the setting follows the box
    // letter by letter.
    connect(filedir_, &QLineEdit::textChanged, this,
            [this](const QString& text) { feeder_.Settings().dir_input = text.toStdString(); });
    connect(spin_timer_, &QSpinBox::valueChanged, this, [this](int value) {
        // Loading the controls fires this signal too; the comparison keeps an unchanged interval
        // from being set again.
        if (value != feeder_.Settings().interval)
            feeder_.SetInterval(value);
    });
    // The setting holds whole seconds since midnight: 01:30:00 is 5400000 ms and is kept as 5400.
    // LoadControls multiplies by 1000 to get back.
    connect(date_time_picker1_, &QTimeEdit::timeChanged, this,
            [this](QTime time) { feeder_.Settings().arch_ti_4days = time.msecsSinceStartOfDay() / 1000; });
    connect(can_delete_days_, &QCheckBox::toggled, this,
            [this](bool on) { feeder_.Settings().can_delete_days_ti1min = on; });
    connect(days_delete_, &QSpinBox::valueChanged, this,
            [this](int value) { feeder_.Settings().days_delete_ti1min = value; });
    return central;
}

// The icon is created but not shown; Start decides between Minimise, which shows it, and Restore.
void MainWindow::BuildTray() {
    tray_menu_ = new QMenu(this);
    restore_ = tray_menu_->addAction(QStringLiteral("&Развернуть"), this, [this] { Restore(); });
    restore_->setShortcut(QKeySequence(QStringLiteral("Ctrl+R")));
    minimise_ = tray_menu_->addAction(QStringLiteral("Свернуть"), this, [this] { Minimise(); });
    minimise_->setShortcut(QKeySequence(QStringLiteral("Ctrl+H")));
    tray_menu_->addSeparator();
    QAction* quit = tray_menu_->addAction(QStringLiteral("Выход"), qApp, &QApplication::quit);
    quit->setShortcut(QKeySequence(QStringLiteral("Alt+X")));
    // The window is still hidden at this point, so only restoring makes sense.
    minimise_->setEnabled(false);

    tray_ = new QSystemTrayIcon(TrayIcon(), this);
    tray_->setToolTip(kTitle);
    tray_->setContextMenu(tray_menu_);
    // The menu opens on a single click, as the left button always did; a double click restores.
    connect(tray_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        // The context menu set above serves the usual menu click; a plain click arrives as
        // Trigger, so the same menu is opened by hand at the cursor.
        if (reason == QSystemTrayIcon::DoubleClick) {
            Restore();
        } else if (reason == QSystemTrayIcon::Trigger) {
            activateWindow();
            tray_menu_->popup(QCursor::pos());
        }
    });
}

// The setters fire the change signals connected in BuildControls, which write the same values back
// into the settings that s refers to. The feeder's settings must therefore be in place before this
// runs.
void MainWindow::LoadControls() {
    const LoaderSettings& s = feeder_.Settings();
    filedir_->setText(Q(s.dir_input));
    spin_timer_->setValue(s.interval);
    // A number of seconds outside one day gives an invalid QTime, which the control ignores,
    // keeping the time it had.
    date_time_picker1_->setTime(QTime::fromMSecsSinceStartOfDay(s.arch_ti_4days * 1000));
    can_delete_days_->setChecked(s.can_delete_days_ti1min);
    days_delete_->setValue(s.days_delete_ti1min);
}

void MainWindow::Start() {
    LoadControls();
    // The feeder calls this with the path of the configuration file it did not find. An empty
    // result means that the editor was not confirmed.
    feeder_.Start([this](const std::string& path) -> std::optional<std::string> {
        services_.message(this, QStringLiteral("Не найден файл ") + Q(path));
        services_.message(this, QStringLiteral("Не найден файл настройси связи с базой данных ") + Q(path));
        std::string connection;
        if (!EditConnection(connection))
            return std::nullopt;
        // The string is returned even if it could not be saved, so the connection works for this
        // run and only the stored copy is lacking.
        if (!feeder_.SaveConnection(connection))
            TellNotSaved();
        return connection;
    });
    // Without a notification area the window is the only way in.
    if (QSystemTrayIcon::isSystemTrayAvailable())
        Minimise();
    else
        Restore();
}

// Restore and Minimise are mirror images: either the window or the icon is visible, and only the
// menu action that leads to the other state is enabled.
void MainWindow::Restore() {
    showNormal();
    activateWindow();
    tray_->hide();
    restore_->setEnabled(false);
    minimise_->setEnabled(true);
}

// Once the window is hidden the icon is the only way back, so Start and changeEvent check that a
// notification area exists before calling this.
void MainWindow::Minimise() {
    hide();
    tray_->show();
    restore_->setEnabled(true);
    minimise_->setEnabled(false);
}

void MainWindow::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    // The title bar's minimise button thus hides the window behind the icon. Without a
    // notification area it stays an ordinary minimised window.
    if (event->type() == QEvent::WindowStateChange && isMinimized() &&
        QSystemTrayIcon::isSystemTrayAvailable())
        Minimise();
}

void MainWindow::closeEvent(QCloseEvent* event) {
    QMainWindow::closeEvent(event);
    // The quit is explicit because Run_Window turns off quitting on the last closed window;
    // closing alone would leave the event loop running.
    QApplication::quit();
}

void MainWindow::SetWriting(bool writing) {
    Paint(shape_, writing);
}

// Changes made by the other hooks are painted only when events run. Clicks are delivered here as
// well, so button handlers can run inside the call that led here. Like the other hooks it belongs
// on the GUI thread.
void MainWindow::ProcessEvents() {
    QCoreApplication::processEvents();
}

void MainWindow::ShowFiles(const std::vector<std::string>& names) {
    memo_files_->clear();
    for (const std::string& name : names)
        memo_files_->addItem(Q(name));
}

// The list is rebuilt from the log's present lines, so lines the log has dropped vanish here too.
// Nothing in here may write to the log, since its change callback leads back to this method.
void MainWindow::ShowLog() {
    list_box_log_->clear();
    for (const std::string& line : feeder_.Log().Lines())
        list_box_log_->addItem(Q(line));
    list_box_log_->scrollToBottom();
}

// This label keeps the time of the last change, while label_connect_ shows the present state.
// Other events leave the text as it is.
void MainWindow::ShowConnectionEvent(ConnectionEvent event) {
    const QString when = Stamp(LocalNow(clock_));
    if (event == ConnectionEvent::Connected)
        labelcnct_->setText(QStringLiteral("Соединение восстановлено ") + when);
    else if (event == ConnectionEvent::Disconnected)
        labelcnct_->setText(QStringLiteral("Соединение разорвано ") + when);
}

void MainWindow::OnSaveSettings() {
    feeder_.SaveSettings();
}

// The string is edited in place. A message is shown whatever the outcome, but only a confirmed
// edit returns true.
bool MainWindow::EditConnection(std::string& connection_string) {
    const EditorResult result = services_.edit_connection(connection_string);
    if (!result.message.empty())
        services_.message(this, Q(result.message));
    return result.outcome == EditorOutcome::Confirmed;
}

void MainWindow::OnConfigureConnection() {
    // The editor is passed in as a callback, so the feeder supplies the string to be edited; a
    // false result is reported as a failed write.
    if (!feeder_.ConfigureConnection(
            [this](std::string& connection_string) { return EditConnection(connection_string); }))
        TellNotSaved();
}

void MainWindow::TellNotSaved() {
    services_.message(this, QStringLiteral("Не удалось записать файл ") + Q(feeder_.ConfigPath()) +
                                QStringLiteral("; настройка соединения действует до выхода из программы"));
}

void MainWindow::OnPackManually() {
    const std::optional<QString> answer = services_.ask_days(this);
    if (!answer)
        return;
    bool ok = false;
    const int days = answer->trimmed().toInt(&ok);
    // The test rests on ok, not on the value, because toInt returns 0 for text such as "abc",
    // "3.5" or an empty answer; a typed 0 is passed on. Spaces around the number do no harm.
    if (!ok || days == kBlankAnswer) {
        services_.message(this, QStringLiteral("Неверное значение"));
        return;
    }
    feeder_.PackManually(days);
}

// The dialog opens on the current type, and cancelling it leaves that type unchanged.
void MainWindow::OnExtraSettings() {
    ExtraSettingsDialog dialog(feeder_.Settings().type_database, this);
    if (dialog.exec() == QDialog::Accepted)
        feeder_.SetDatabaseType(dialog.Selected());
}

}  // namespace dbfeeder
