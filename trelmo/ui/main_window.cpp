#include "trelmo/ui/main_window.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QSplitter>
#include <QStatusBar>
#include <QStyle>
#include <QSystemTrayIcon>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <utility>

#include "common/build_version.h"
#include "trelmo/meter/polling_thread.h"
#include "trelmo/model/table_bounds.h"
#include "trelmo/ui/app_icon.h"
#include "trelmo/ui/group_editor.h"
#include "trelmo/ui/help_document.h"
#include "trelmo/ui/meter_dialog.h"
#include "trelmo/ui/modem_dialog.h"

namespace trelmo {
namespace {

constexpr int kListWidth = 260;
// Parameter rows of the grid; the rows after them are not shown.
constexpr int32_t kMaxGridParams = 699;
constexpr int32_t kModemStatusRows = 12;

std::size_t Index(int32_t i) {
    return static_cast<std::size_t>(i);
}

// The separator appears only when there is a second name, so a meter without one shows its plain
// name.
QString Meter_Row_Text(const TSET4TM& meter) {
    if (meter.Rus_Name.empty())
        return QString::fromStdString(meter.Name);
    return QString::fromStdString(meter.Name + " | " + meter.Rus_Name);
}

// The file name as chosen, with `extension` (".cfg") added when it has none.
std::string With_Extension(const QString& chosen, const char* extension) {
    std::filesystem::path path = chosen.toStdString();
    // "list" becomes "list.cfg" and "list.txt" stays. Whatever follows the last dot counts as an
    // extension, so "site.v2" is also left alone.
    if (!path.has_extension())
        path += extension;
    return path.string();
}

// A power profile download was asked of a meter of the run and has not ended yet.
bool Profile_Pending(RunThreads threads) {
    for (const std::unique_ptr<TOpros_device>& thread : threads) {
        for (int32_t k = 1; k <= thread->Kol_Devices_In_Thread(); ++k)
            if (thread->Meter_Copy(k)->MustGetProfil1)
                return true;
    }
    return false;
}

QPushButton* Button(QWidget* parent, const char* name, const QString& caption) {
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(name);
    return button;
}

}  // namespace

TOPCForm::TOPCForm(std::filesystem::path program_dir, OperatorServices& program, WindowServices services)
    : program_dir_(std::move(program_dir)), program_(program), services_(services), grid_(this) {
    program_.Attach_Grid(&grid_);
    setObjectName("OPCForm");
    setWindowTitle(kAppTitle);
    setWindowIcon(App_Icon());

    list_ = new QListWidget(this);
    list_->setObjectName("ListBox");
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    // The mark of a meter without a link, no taller than the text.
    list_->setIconSize(QSize(14, 14));
    connect(list_, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* item) { ListBox_Click(list_->row(item)); });
    // Keyboard moves through the list show each row as a click does.
    connect(list_, &QListWidget::currentRowChanged, this, [this](int row) {
        if (list_->hasFocus())
            ListBox_Click(row);
    });

    splitter_ = new QSplitter(this);
    splitter_->setObjectName("Splitter");
    splitter_->addWidget(list_);
    splitter_->addWidget(grid_.Widget());
    splitter_->setStretchFactor(1, 1);
    splitter_->setSizes({kListWidth, 1000});

    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->addWidget(Build_Top_Bar());
    layout->addWidget(splitter_, 1);
    setCentralWidget(central);

    auto* folder = new QLabel(QDir::currentPath(), this);
    folder->setObjectName("Folder");
    statusBar()->addWidget(folder, 1);
    broker_ = new QLabel(this);
    broker_->setObjectName("Broker_State");
    statusBar()->addPermanentWidget(broker_);

    meter_dialog_ = new TParamPC6806(this, program_);
    modem_dialog_ = new TParGSMmodem(this);
    Build_Menus();
    Build_Tray();
    // The top bar, the list, then the grid, whatever order the widgets were made in.
    QWidget* previous = add_meter_button_;
    for (QWidget* next : std::initializer_list<QWidget*>{add_modem_button_, change_button_, delete_button_,
                                                         opros_button_, list_, grid_.Widget()}) {
        setTabOrder(previous, next);
        previous = next;
    }

    resize(1200, 700);
    Restore_Layout();
}

TOPCForm::~TOPCForm() {
    Exit();
    program_.Attach_Grid(nullptr);
}

QWidget* TOPCForm::Build_Top_Bar() {
    auto* bar = new QWidget(this);
    add_meter_button_ = Button(bar, "Add_PC", "Добавить счетчик");
    add_modem_button_ = Button(bar, "Add_Modem", "Добавить GSM-модем");
    change_button_ = Button(bar, "Change", "Изменить");
    delete_button_ = Button(bar, "Delete", "Удалить");
    opros_button_ = Button(bar, "Opros", "Начать опрос");
    connect(add_meter_button_, &QPushButton::clicked, this, &TOPCForm::Add_PC);
    connect(add_modem_button_, &QPushButton::clicked, this, &TOPCForm::Add_Modem);
    connect(change_button_, &QPushButton::clicked, this, &TOPCForm::Change_SET4);
    connect(delete_button_, &QPushButton::clicked, this, &TOPCForm::Delete_Selected);
    connect(opros_button_, &QPushButton::clicked, this, &TOPCForm::Toggle_Opros);
    polling_state_ = new QLabel(bar);
    polling_state_->setObjectName("Polling_State");
    polling_state_->setStyleSheet("QLabel { background: #fff1c2; color: #6b4a00; padding: 2px 8px; }");
    polling_state_->setToolTip(kStaleValues);
    // A narrow window clips the text rather than growing.
    polling_state_->setMinimumWidth(40);
    polling_state_->hide();

    auto* layout = new QHBoxLayout(bar);
    layout->setContentsMargins(0, 0, 0, 0);
    for (QPushButton* button :
         {add_meter_button_, add_modem_button_, change_button_, delete_button_, opros_button_})
        layout->addWidget(button);
    layout->addSpacing(8);
    layout->addWidget(polling_state_);
    layout->addStretch();
    counters_ = new QHBoxLayout;
    counters_->setSpacing(4);
    layout->addLayout(counters_);
    clients_ = Add_Top_Bar_Counter("Клиентов:", "Client_Count");
    ua_sessions_ = Add_Top_Bar_Counter("OPC UA:", "Ua_Session_Count");
    groups_ = Add_Top_Bar_Counter("Групп:", "Group_Count");
    return bar;
}

QLabel* TOPCForm::Add_Top_Bar_Counter(const QString& caption, const char* name) {
    QWidget* bar = polling_state_->parentWidget();
    if (counters_->count() > 0)
        counters_->addSpacing(16);
    counters_->addWidget(new QLabel(caption, bar));
    auto* value = new QLabel("0", bar);
    value->setObjectName(name);
    counters_->addWidget(value);
    return value;
}

void TOPCForm::Build_Menus() {
    const auto add = [this](QMenu* menu, const char* name, const QString& text, auto slot,
                            const QKeySequence& shortcut = {}) {
        QAction* action = menu->addAction(text, this, slot);
        action->setObjectName(name);
        action->setShortcut(shortcut);
        return action;
    };
    QMenu* file = menuBar()->addMenu("Файл");
    add(file, "Open_Meter_List", "Открыть  список счетчиков", &TOPCForm::Open_Meter_List);
    add(file, "Save_Meter_List", "Сохранить список счетчиков", &TOPCForm::Save_Meter_List);
    add(file, "Open_Modem_List", "Открыть список GSM-модемов", &TOPCForm::Open_Modem_List);
    add(file, "Save_Modem_List", "Сохранить список GSM-модемов", &TOPCForm::Save_Modem_List);
    file->addSeparator();
    add(file, "Exit", "Выход", &QWidget::close);

    QMenu* device = menuBar()->addMenu("Устройство");
    add_meter_action_ =
        add(device, "Add_PC_Menu", "Добавить счетчик", &TOPCForm::Add_PC, QKeySequence("Ctrl+N"));
    add_modem_action_ =
        add(device, "Add_Modem_Menu", "Добавить GSM-модем", &TOPCForm::Add_Modem, QKeySequence("Ctrl+G"));
    change_action_ =
        add(device, "Change_Menu", "Изменить параметры", &TOPCForm::Change_SET4, QKeySequence("Ctrl+E"));
    delete_action_ = add(device, "Delete_Menu", "Удалить", &TOPCForm::Delete_Selected, QKeySequence::Delete);
    add(device, "Request_Profiles", "Скачать профиль мощности", [this] { program_.Request_Profiles(); });
    copy_action_ =
        add(device, "Copy_Menu", "Создать копию счетчика", &TOPCForm::Make_Copy_Dev, QKeySequence("Ctrl+C"));
    device->addSeparator();
    add(device, "Edit_Groups", "Группы опроса...", &TOPCForm::Edit_Groups);

    QMenu* server = menuBar()->addMenu("Сервер");
    ServerRegistration* registration = services_.registration;
    QAction* do_register =
        add(server, "Register", "Зарегистрировать", [registration] { registration->Register(); });
    QAction* unregister =
        add(server, "Unregister", "Разрегистрировать", [registration] { registration->Unregister(); });
    do_register->setEnabled(registration != nullptr);
    unregister->setEnabled(registration != nullptr);

    QAction* help = menuBar()->addAction("Помощь", this, &TOPCForm::Show_Help);
    help->setObjectName("Help");
    QAction* about = menuBar()->addAction("О программе", this, [this] {
        QMessageBox::about(this, "О программе",
                           QString("<b>%1</b><br>Версия %2").arg(kAppTitle, common::kBuildVersion));
    });
    about->setObjectName("About");
}

// The menu and its actions are made even when no tray is wanted, because other methods enable and
// disable them and their shortcuts belong to the window too.
void TOPCForm::Build_Tray() {
    tray_menu_ = new QMenu(this);
    restore_action_ = tray_menu_->addAction("&Восстановить", this, &TOPCForm::RestoreMainForm);
    restore_action_->setObjectName("Restore");
    restore_action_->setShortcut(QKeySequence("Ctrl+R"));
    hide_action_ = tray_menu_->addAction("&Скрыть", this, &TOPCForm::HideMainForm);
    hide_action_->setObjectName("Hide");
    hide_action_->setShortcut(QKeySequence("Ctrl+H"));
    tray_menu_->addSeparator();
    QAction* exit = tray_menu_->addAction("В&ыход", this, &QWidget::close);
    exit->setObjectName("Tray_Exit");
    exit->setShortcut(QKeySequence("Alt+X"));
    // The shortcuts also work in the window.
    addActions({restore_action_, hide_action_, exit});
    // A null tray_ is what the other methods take to mean that there is no tray icon.
    if (!services_.use_tray)
        return;
    tray_ = new QSystemTrayIcon(App_Icon(), this);
    tray_->setToolTip(kAppTitle);
    tray_->setContextMenu(tray_menu_);
    connect(tray_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::DoubleClick) {
            RestoreMainForm();
        } else if (reason == QSystemTrayIcon::Trigger) {
            // The context menu set above does not answer a plain click, so the same menu is opened
            // here at the cursor.
            activateWindow();
            tray_menu_->popup(QCursor::pos());
        }
    });
}

void TOPCForm::Start_Up() {
    program_.Start_Up();
    Refresh_ListBox();
    Show_Opros(program_.View().Opros_On);
    Show_Polling_State();
    if (program_.View().tables.Kol_SET4TM > 0)
        Select_Row(0);
    program_.Start_Timers([this] { Refresh_Status(); });
    for (const std::string& warning : program_.View().List_Warnings())
        services_.dialogs.Warn(this, QString::fromStdString(warning));
}

// With a tray icon the program starts hidden. Without one the window is shown, and both actions
// are disabled because HideMainForm would do nothing.
void TOPCForm::Show_At_Start() {
    shown_once_ = false;
    if (tray_ != nullptr) {
        HideMainForm();
        return;
    }
    restore_action_->setEnabled(false);
    hide_action_->setEnabled(false);
    show();
}

void TOPCForm::Show_Opros(bool on) {
    opros_button_->setText(on ? "Остановить опрос" : "Начать опрос");
    Enable_Buttons(!on);
}

void TOPCForm::Show_Polling_State() {
    QString state;
    if (!program_.View().Opros_On)
        state = kPollingStopped;
    else if (Profile_Pending(program_.View().Threads()))
        state = kProfileDownload;
    polling_state_->setText(state);
    polling_state_->setVisible(!state.isEmpty());
}

bool TOPCForm::Meter_Without_Link(int32_t slot) const {
    const Tables& tables = program_.View().tables;
    if (slot < 1 || slot > tables.Kol_SET4TM)
        return false;
    const int32_t alarm = tables.Meters[Index(slot)].Alarm_Tag_OPC;
    return alarm > 0 && Index(alarm) < tables.Values.size() && tables.Values[Index(alarm)] == 1;
}

void TOPCForm::Mark_Meters_Without_Link() {
    const Tables& tables = program_.View().tables;
    const int rows = std::min<int>(list_->count(), tables.Kol_SET4TM);
    for (int row = 0; row < rows; ++row) {
        QListWidgetItem* item = list_->item(row);
        const bool lost = Meter_Without_Link(row + 1);
        if (item->data(Qt::UserRole).toBool() == lost)
            continue;
        item->setData(Qt::UserRole, lost);
        item->setIcon(lost ? style()->standardIcon(QStyle::SP_MessageBoxWarning) : QIcon());
        item->setForeground(lost ? QBrush(QColor(0xb4, 0x23, 0x18)) : QBrush());
        item->setToolTip(lost ? kNoLinkTip : QString());
    }
}

void TOPCForm::Begin_Opros(bool on) {
    Show_Opros(on);
    program_.Set_Opros(on);
    Show_Polling_State();
}

void TOPCForm::Toggle_Opros() {
    const bool on = !program_.View().Opros_On;
    Begin_Opros(on);
    if (on && services_.server.Client_Count() > 0)
        services_.dialogs.Tell(this, kClientsAdvice);
}

// The start/stop button is not in the list, since it must stay usable to end polling and so bring
// the others back.
void TOPCForm::Enable_Buttons(bool enabled) {
    for (QPushButton* button : {add_meter_button_, change_button_, delete_button_, add_modem_button_})
        button->setEnabled(enabled);
    for (QAction* action :
         {add_meter_action_, change_action_, delete_action_, add_modem_action_, copy_action_})
        action->setEnabled(enabled);
}

void TOPCForm::Refresh_ListBox() {
    const QSignalBlocker quiet(list_);
    list_->clear();
    const Tables& tables = program_.View().tables;
    for (std::size_t slot = 1; slot <= MeterCount(tables); ++slot)
        list_->addItem(Meter_Row_Text(tables.Meters[slot]));
    Mark_Meters_Without_Link();
    const std::vector<TGSMmodem> modems = program_.Modems();
    if (modems.empty())
        return;
    list_->addItem(" ");
    list_->addItem("GSM-модемы:");
    for (const TGSMmodem& modem : modems)
        list_->addItem(QString::fromStdString(modem.Name + " " + modem.ComPort));
}

int32_t TOPCForm::Modem_Of_Row(int row) const {
    const int32_t nomer = row - program_.View().tables.Kol_SET4TM - 1;
    return nomer >= 1 && nomer <= program_.Modem_Count() ? nomer : 0;
}

void TOPCForm::ListBox_Click(int it) {
    if (it >= 0 && it < program_.View().tables.Kol_SET4TM) {
        grid_.Set_Selected_Meter(it + 1);
        Show_Meter(it + 1);
    } else if (const int32_t nomer = Modem_Of_Row(it); nomer > 0) {
        grid_.Set_Selected_Meter(0);
        selected_modem_ = nomer;
        Show_Modem_Status(nomer);
        grid_.Fit_Columns();
    }
}

void TOPCForm::Select_Row(int row) {
    {
        const QSignalBlocker quiet(list_);
        // A row past the end falls back to the last one: row 5 of five entries becomes 4. An empty
        // list gives -1, no selection.
        list_->setCurrentRow(std::min(row, list_->count() - 1));
    }
    if (list_->currentRow() < 0) {
        // Nothing left to show: the grid no longer stands for a meter that may be gone.
        grid_.Set_Selected_Meter(0);
        grid_.Reset(2, {});
    }
    // Called directly because the signal was blocked above. For -1 it does nothing.
    ListBox_Click(list_->currentRow());
}

void TOPCForm::Show_Meter(int32_t slot) {
    const TSET4TM& meter = program_.View().tables.Meters.at(Index(slot));
    const Catalogue& catalogue = *program_.View().Params;
    const int32_t params = std::min(SelectedCount(meter), kMaxGridParams);
    // Header, "Alarm", the parameters and one empty row.
    grid_.Reset(params + 3, {"", "Название", "Описание", "Значение", "Статус", "", "Флаг"});
    const auto name_row = [&](int32_t row, int32_t number) {
        if (number < 0 || number > kMaxParams)
            return;
        grid_.Set_Cell(1, row, catalogue[number].Name);
        grid_.Set_Cell(2, row, catalogue[number].Comment);
        if (catalogue[number].vtDataType == kVtBstr)
            grid_.Mark_Text_Row(row);
    };
    name_row(1, 0);
    // Parameter j stays in row j + 1, where the value bridge writes it.
    for (int32_t j = 1; j <= params; ++j)
        name_row(j + 1, meter.Numbers_Of_Params_Which_IN_Opros[Index(j)]);
    grid_.Fit_Columns();
}

void TOPCForm::Show_Modem_Status(int32_t nomer) {
    grid_.Reset(kModemStatusRows, {"", "Параметр", "Состояние"});
    const TGSMmodem modem = program_.Modem(nomer);
    const std::pair<const char*, std::string> rows[] = {
        {"Имя модема", modem.Name},
        {"Последний успешный запрос", modem.Last_Uspesh_Zapros},
        {"Сообщение", modem.Errors},
        {"Последний ответ от модема", modem.Otvet},
        {"Соединение", modem.Connected ? "Есть" : "Нет"},
    };
    int32_t row = 1;
    for (const auto& [caption, value] : rows) {
        grid_.Set_Cell(1, row, caption);
        grid_.Set_Cell(2, row, value);
        ++row;
    }
}

void TOPCForm::Refresh_Status() {
    clients_->setText(QString::number(services_.server.Client_Count()));
    ua_sessions_->setText(QString::number(services_.server.Ua_Session_Count()));
    groups_->setText(QString::number(services_.server.Group_Count()));
    Show_Polling_State();
    Mark_Meters_Without_Link();
    if (services_.broker_state)
        broker_->setText(QString::fromStdString(services_.broker_state()));
    if (selected_modem_ > 0 && grid_.Selected_Meter() < 1 && selected_modem_ <= program_.Modem_Count())
        Show_Modem_Status(selected_modem_);
}

void TOPCForm::Add_PC() {
    const int row = list_->currentRow();
    meter_dialog_->BeforeShowOptionsUstr(program_.View().tables.Kol_SET4TM + 1);
    if (meter_dialog_->exec() != QDialog::Accepted) {
        Refresh_ListBox();
        Select_Row(row);
        return;
    }
    const int32_t slot =
        program_.Add_Meter(row, [this](TSET4TM& meter, TNomerTelefona& telefon, int32_t count) {
            meter_dialog_->Store_Meter(meter, telefon, true, count);
        });
    Refresh_ListBox();
    Select_Row(slot - 1);
}

void TOPCForm::Add_Modem() {
    if (program_.Modem_Count() >= kMaxModems) {
        services_.dialogs.Tell(this, QString("Больше %1 GSM-модемов добавить нельзя.").arg(kMaxModems));
        return;
    }
    if (modem_dialog_->exec() != QDialog::Accepted)
        return;
    program_.Add_Modem([this](TGSMmodem& modem, int32_t count) { modem_dialog_->Store_Modem(modem, count); });
    Refresh_ListBox();
}

void TOPCForm::Change_SET4() {
    const int row = list_->currentRow();
    const Tables& tables = program_.View().tables;
    if (row >= 0 && row < tables.Kol_SET4TM) {
        const int32_t slot = row + 1;
        meter_dialog_->BeforeShowOptionsUstr(slot);
        meter_dialog_->Load_Meter(tables.Meters[Index(slot)], tables.Telefony[Index(slot)]);
        if (meter_dialog_->exec() == QDialog::Accepted)
            program_.Change_Meter(slot, [this](TSET4TM& meter, TNomerTelefona& telefon, int32_t count) {
                meter_dialog_->Store_Meter(meter, telefon, false, count);
            });
    } else if (const int32_t nomer = Modem_Of_Row(row); nomer > 0) {
        Change_Modem(nomer);
    }
    program_.Save(ProgramFile::MeterList);
    Refresh_ListBox();
    Select_Row(row);
}

void TOPCForm::Change_Modem(int32_t nomer) {
    modem_dialog_->Load_Modem(program_.Modem(nomer));
    if (modem_dialog_->exec() != QDialog::Accepted)
        return;
    program_.Change_Modem(
        nomer, [this](TGSMmodem& modem, int32_t count) { modem_dialog_->Store_Modem(modem, count); });
}

void TOPCForm::Delete_Selected() {
    int row = list_->currentRow();
    if (row < 0)
        return;
    if (row < program_.View().tables.Kol_SET4TM) {
        if (services_.dialogs.Ask(this, "Вы действительно хотите удалить ?") == Answer::Yes) {
            program_.Delete_Meter(row + 1);
            row = std::max(row - 1, 0);
        }
    } else if (const int32_t nomer = Modem_Of_Row(row); nomer > 0) {
        Delete_Modem(nomer);
    }
    Refresh_ListBox();
    Select_Row(row);
}

void TOPCForm::Delete_Modem(int32_t nomer) {
    const QString name = QString::fromStdString(program_.Modem(nomer).Name);
    if (services_.dialogs.Ask(this, "Вы действительно хотите удалить GSM-модем " + name + "?") != Answer::Yes)
        return;
    program_.Delete_Modem(nomer);
    if (selected_modem_ > program_.Modem_Count())
        selected_modem_ = 0;
}

void TOPCForm::Make_Copy_Dev() {
    const int row = list_->currentRow();
    if (row < 0 || row >= program_.View().tables.Kol_SET4TM)
        return;
    program_.Copy_Meter(row + 1);
    Refresh_ListBox();
    Select_Row(row);
}

void TOPCForm::Edit_Groups() {
    GroupEditor editor(this, program_.View().groups, program_.View().tables);
    if (editor.exec() == QDialog::Accepted)
        program_.Replace_Groups(editor.Groups());
}

void TOPCForm::Open_Meter_List() {
    const QString chosen = services_.dialogs.Open_File_Name(this, "*.cfg");
    if (chosen.isEmpty())
        return;
    program_.Open_Meter_List(chosen.toStdString());
    Refresh_ListBox();
    Select_Row(0);
}

void TOPCForm::Save_Meter_List() {
    const QString chosen = services_.dialogs.Save_File_Name(this, "*.cfg");
    if (!chosen.isEmpty())
        program_.Save_List_As(ProgramFile::MeterList, With_Extension(chosen, ".cfg"));
}

void TOPCForm::Open_Modem_List() {
    const QString chosen = services_.dialogs.Open_File_Name(this, "*.gsm");
    if (chosen.isEmpty())
        return;
    program_.Open_Modem_List(chosen.toStdString());
    selected_modem_ = 0;
    Refresh_ListBox();
}

void TOPCForm::Save_Modem_List() {
    const QString chosen = services_.dialogs.Save_File_Name(this, "*.gsm");
    if (!chosen.isEmpty())
        program_.Save_List_As(ProgramFile::ModemList, With_Extension(chosen, ".gsm"));
}

void TOPCForm::Show_Help() {
    const std::optional<std::filesystem::path> help = Help_Document(program_dir_);
    // The first test keeps an empty result from being dereferenced. A missing file and a failed
    // opening share one message.
    if (!help || !services_.dialogs.Open_Document(QString::fromStdString(help->string())))
        services_.dialogs.Tell(this, "Не удалось открыть справку: файл \"" + QString(kHelpFileName) +
                                         "\" не найден или для него нет программы просмотра.");
}

void TOPCForm::HideMainForm() {
    // Without a tray icon there would be nothing left on screen to bring the window back.
    if (tray_ == nullptr)
        return;
    hide();
    // The icon is shown only while the window is hidden; RestoreMainForm removes it again and
    // swaps the two actions back.
    tray_->show();
    hide_action_->setEnabled(false);
    restore_action_->setEnabled(true);
}

void TOPCForm::RestoreMainForm() {
    // Also undoes a minimised state, which is how the window often got to the tray through
    // changeEvent.
    showNormal();
    raise();
    activateWindow();
    shown_once_ = true;
    if (tray_ != nullptr)
        tray_->hide();
    restore_action_->setEnabled(false);
    hide_action_->setEnabled(tray_ != nullptr);
}

void TOPCForm::Restore_Layout() {
    const QSettings saved(QString::fromStdString((program_dir_ / kWindowSettingsFile).string()),
                          QSettings::IniFormat);
    restoreGeometry(saved.value("window/geometry").toByteArray());
    splitter_->restoreState(saved.value("window/splitter").toByteArray());
}

void TOPCForm::Save_Layout() const {
    QSettings saved(QString::fromStdString((program_dir_ / kWindowSettingsFile).string()),
                    QSettings::IniFormat);
    saved.setValue("window/geometry", saveGeometry());
    saved.setValue("window/splitter", splitter_->saveState());
}

void TOPCForm::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    // After the minimise has been handled, the window goes to the notification area.
    if (event->type() == QEvent::WindowStateChange && isMinimized() && tray_ != nullptr)
        QTimer::singleShot(0, this, &TOPCForm::HideMainForm);
}

// Closing ends the whole program, not just the window. Exit comes first, so the data are saved
// before the event loop is told to stop.
void TOPCForm::closeEvent(QCloseEvent* event) {
    Exit();
    event->accept();
    QCoreApplication::quit();
}

void TOPCForm::Exit() {
    if (exited_)
        return;
    exited_ = true;
    Save_Layout();
    program_.Stop_Timers();
    // Saves the meters, modems, groups and values whether or not anything changed.
    program_.Exit();
    services_.server.Shut_Down();
    if (tray_ != nullptr)
        tray_->hide();
}

}  // namespace trelmo
