/*
 * Builds the dialog's controls and carries values between them and the program's records.
 * BeforeShowOptionsUstr must run first: it picks the meter slot and fills both parameter lists and
 * the shared settings, while Load_Meter fills the remaining fields for an existing meter. Data
 * leaves by two routes: moving a parameter or clicking the units box calls the program at once,
 * and the other fields wait. OK then writes the shared settings through Apply_Settings, and
 * Store_Meter copies the meter's fields into a record supplied by its caller. NomerSET4TM links
 * these steps, since parameter edits go to the slot it names.
 */
#include "trelmo/ui/meter_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTimeEdit>
#include <QVBoxLayout>

#include "trelmo/model/meter_editing.h"
#include "trelmo/model/table_bounds.h"
#include "trelmo/ui/dialog_controls.h"
#include "trelmo/ui/param_list.h"

namespace trelmo {
namespace {

constexpr int kDialogWidth = 953;
constexpr int kDialogHeight = 644;
constexpr int kAllParamsWidth = 473;
constexpr int kMoveColumnWidth = 56;
constexpr int kButtonBarHeight = 53;
constexpr int kComPorts = 36;
constexpr int kDefaultSpeed = 9600;
constexpr int kDefaultArchivePeriod = 12;
// Both lists keep a number under this role, with different meanings: a catalogue number in the
// left list, a 1-based position among the meter's selected parameters in the right one. The two
// must not be mixed.
constexpr int kItemNumber = Qt::UserRole;

// A negative argument turns into a huge index, so only a checked access such as at() would catch
// it.
std::size_t Index(int32_t i) {
    return static_cast<std::size_t>(i);
}

// A form with little room between its rows: the settings panel holds many of them.
QFormLayout* Compact_Form() {
    // The form has no parent here and belongs to nobody until the caller puts it into a box or
    // another layout.
    auto* form = new QFormLayout;
    form->setVerticalSpacing(2);
    form->setRowWrapPolicy(QFormLayout::DontWrapRows);
    return form;
}

// The settings hold seconds since midnight and QTime wants milliseconds: 43200 becomes 43200000,
// which is 12:00. A value of 86400 or more gives an invalid QTime.
QTime Time_Of(TimeOfDay seconds) {
    return QTime::fromMSecsSinceStartOfDay(seconds * 1000);
}

// The inverse of Time_Of. The integer division drops a part of a second, so 12:00:00.900 gives
// 43200.
TimeOfDay Seconds_Of(const QTime& time) {
    return time.msecsSinceStartOfDay() / 1000;
}

// Surrounding blanks are ignored, so " 4800 " gives 4800, while empty text or "12a" gives the
// fallback. The range is not checked: any number that fits an int passes, zero and negatives
// included.
int Number_Or(const QString& text, int fallback) {
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    return ok ? value : fallback;
}

QString Param_Text(const TSET4TMParams& entry) {
    return QString::fromStdString(entry.Name + " - " + entry.Comment);
}

}  // namespace

// The control pointers have no initial values, so all three Build_ methods must run here before
// anything loads or stores a field. The controls have Qt parents inside the dialog and are
// destroyed with it.
TParamPC6806::TParamPC6806(QWidget* parent, OperatorServices& program) : QDialog(parent), program_(program) {
    setObjectName("ParamPC6806");
    setWindowTitle("Параметры связи с устройством");
    setSizeGripEnabled(true);

    auto* top = new QHBoxLayout;
    top->addWidget(Build_Meter_Panel(), 3);
    top->addWidget(Build_Shared_Panel(), 2);

    // The lists are created before the button box because Qt's default tab order follows creation:
    // the focus reaches OK and Cancel last.
    QWidget* lists = Build_Lists();
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton("OK", QDialogButtonBox::AcceptRole);
    buttons->addButton("Cancel", QDialogButtonBox::RejectRole);
    ok->setDefault(true);
    buttons->setFixedHeight(kButtonBarHeight);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(lists, 1);
    layout->addWidget(buttons);
    resize(kDialogWidth, kDialogHeight);
}

QWidget* TParamPC6806::Build_Meter_Panel() {
    auto* box = new QGroupBox("Счётчик", this);
    auto* left = Compact_Form();
    auto* right = Compact_Form();

    NamePC_ = Text_Box(box, "NamePC");
    left->addRow("Название счётчика", NamePC_);
    E_Rus_Name_ = Text_Box(box, "E_Rus_Name");
    left->addRow("Русское название счетчика", E_Rus_Name_);
    ME_Adress_SEB2_ = Text_Box(box, "ME_Adress_SEB2", 3);
    ME_Adress_SEB2_->setText("   ");
    left->addRow("Адрес устройства", ME_Adress_SEB2_);
    Pwd_ = Text_Box(box, "Pwd", 5);
    Pwd_->setEchoMode(QLineEdit::PasswordEchoOnEdit);
    Pwd_->setText("     ");
    left->addRow("Пароль", Pwd_);
    QStringList ports{"127.0.0.1"};
    // The "\\.\" prefix is the Windows device path. Ports from COM10 up can be opened only in this
    // form, so the whole list uses it.
    for (int n = 1; n <= kComPorts; ++n)
        ports.append(QString("\\\\.\\COM%1").arg(n));
    Commport_ = Drop_Down(box, "Commport_", ports, true);
    Commport_->setCurrentText("\\\\.\\COM1");
    left->addRow("Порт или IP-адрес", Commport_);
    CB_Use_TCP_ = Check_Box(box, "CB_Use_TCP", "Подключение по TCP IP");
    CB_Use_TCP_->setToolTip(
        "Связь со счётчиком идёт по TCP/IP: IP-адрес вводится в поле «Порт или IP-адрес» вместо имени "
        "порта, а номер порта — в поле «TCP порт»");
    left->addRow(CB_Use_TCP_);
    SE_Tcp_port_ = Number_Box(box, "SE_Tcp_port", 1, 66000);
    SE_Tcp_port_->setValue(kNewMeterTcpPort);
    SE_Tcp_port_->setToolTip("Заполнить, если выбрано подключение по TCP IP");
    left->addRow("TCP порт", SE_Tcp_port_);
    CB_virtual_com_ = Check_Box(box, "CB_virtual_com", "Виртуальн. СОМ");
    CB_virtual_com_->setToolTip(
        "Включите, если используется преобразователь Ethernet — RS-485 или RS-232, скорость и чётность "
        "которого задаются в его драйвере");
    left->addRow(CB_virtual_com_);
    Skorost_ = Drop_Down(box, "Skorost", {"38400", "19200", "9600", "4800", "2400", "1200", "300"}, true);
    Skorost_->setCurrentText("9600");
    left->addRow("Скорость", Skorost_);
    paritycb_ = Drop_Down(box, "paritycb", {"E", "O", "N", "M", "S"}, true);
    paritycb_->setCurrentText("N");
    left->addRow("Контроль четности", With_Note(paritycb_, "E-чет; O-нечет, N-нет"));
    // Although it stands among the meter's own fields, this box is filled from the shared setting
    // Timeout_Merc230. OK writes it back there, and Store_Meter also copies it into the record's
    // Timeout.
    TimeoutSE_ = Number_Box(box, "TimeoutSE");
    left->addRow("Таймаут, мсек", TimeoutSE_);

    // The divisors and the transformer ratios below start at 1, so zero cannot be entered for
    // them.
    Delitel_Psum_ = Number_Box(box, "Delitel_Psum", 1, 1000000);
    Delitel_Psum_->setValue(100);
    right->addRow("Делитель для Pсум\nи лимита мощности", Delitel_Psum_);
    // Edits the record's Delitel_Pabc_Q, whatever the control's name suggests.
    PostA_ = Number_Box(box, "PostA", 1, 250000);
    PostA_->setValue(1000);
    right->addRow("Делитель для P по фазам", PostA_);
    Delitel_U_I_ = Number_Box(box, "Delitel_U_I", 1, 1000000);
    Delitel_U_I_->setValue(10000);
    right->addRow("Делитель для I", Delitel_U_I_);
    Delitel_E_ = Number_Box(box, "Delitel_E", 1, 1000000);
    Delitel_E_->setValue(100);
    right->addRow("Делитель для энергии", Delitel_E_);
    // Kept in the record's DTR field, though the caption speaks of recalculating power profiles.
    DTR_ = Check_Box(box, "DTR_", "ПСЧ-3ТА.07.ххх.2 (пересчет\nпрофилей мощности)");
    right->addRow(DTR_);
    right->addRow(new QLabel("Коэффициент трансформации", box));
    Ku_ = Number_Box(box, "Ku", 1, 100000);
    Ku_->setValue(1);
    right->addRow("Про напряжению", Ku_);
    Ki_ = Number_Box(box, "Ki", 1, 1000000);
    Ki_->setValue(1);
    right->addRow("По току", Ki_);
    Zapret_Avto_Opros_cb_ = Check_Box(box, "Zapret_Avto_Opros_cb", "Запретить автоматический опрос");
    right->addRow(Zapret_Avto_Opros_cb_);
    Nomer_telef_ = Text_Box(box, "Nomer_telef");
    right->addRow("Номер телефона", Nomer_telef_);
    Stroka_inicializ_ = Text_Box(box, "Stroka_inicializ");
    right->addRow("Строка инициализации", Stroka_inicializ_);

    auto* columns = new QHBoxLayout(box);
    columns->addLayout(left);
    columns->addLayout(right);
    return box;
}

QWidget* TParamPC6806::Build_Shared_Panel() {
    auto* box = new QGroupBox("Для всех счётчиков", this);
    QFormLayout* form = Compact_Form();
    box->setLayout(form);

    povtornZapros_ = Number_Box(box, "povtornZapros", 0, 99999);
    auto* repeats =
        new QLabel("Количество повторных запросов при неответе счетчика (для всех устройств)", box);
    repeats->setWordWrap(true);
    form->addRow(repeats, povtornZapros_);
    Interval_oprosa_c_ = Number_Box(box, "Interval_oprosa_c", 0, 99999);
    form->addRow("Интервал между опросами счетчиков", With_Note(Interval_oprosa_c_, "секунд"));
    Separat_ = Text_Box(box, "Separat");
    form->addRow("Символ разделитель\nв файле профиля мощности", Separat_);
    DateTimePicker1_ = Time_Picker(box, "DateTimePicker1");
    form->addRow("Время архивирования\nпрофиля мощности", DateTimePicker1_);
    Arhc_timer_ = Check_Box(box, "Arhc_timer", "Архивировать профили мощности по таймеру (один раз в сутки)");
    form->addRow(Arhc_timer_);
    Arhc_period_ = Check_Box(box, "Arhc_period", "Архивировать профили мощности через каждые ");
    Arhc_Period_CB_ = Drop_Down(box, "Arhc_Period_CB", {"1", "2", "3", "4", "6", "12"}, true);
    auto* period = new QHBoxLayout;
    period->addWidget(Arhc_period_);
    period->addWidget(With_Note(Arhc_Period_CB_, "часа(часов)"));
    form->addRow(period);
    CB_Sync_t_ = Check_Box(box, "CB_Sync_t", "Синхронизировать время счетчика");
    // This box and the time below are disabled for the operator but still loaded and stored, so
    // the saved values survive an OK unchanged.
    CB_Sync_t_->setEnabled(false);
    form->addRow(CB_Sync_t_);
    sync_t_ = Time_Picker(box, "sync_t");
    sync_t_->setEnabled(false);
    form->addRow("Во сколько производить\nсинхронизацию времени", sync_t_);
    CB_Save_Obmen_v_File_ =
        Check_Box(box, "CB_Save_Obmen_v_File", "Сохранять обмен в файл (Только для тестирования!)");
    form->addRow(CB_Save_Obmen_v_File_);
    PQS_kVt_ = Check_Box(box, "PQS_kVt", "Мощность P, Q: размерность в кВт, кВА, кВАр (для всех)");
    // The signal is clicked and not toggled: setChecked in Load_Shared_Settings does not emit it,
    // so filling the dialog never calls Change_Units. With toggled, merely opening the dialog
    // could switch the program's units.
    connect(PQS_kVt_, &QCheckBox::clicked, this, [this](bool on) { Change_Units(on); });
    form->addRow(PQS_kVt_);
    CB_Arch_To_bd_SQL_ = Check_Box(box, "CB_Arch_To_bd_SQL", "Создавать временные файлы для базы данных");
    form->addRow(CB_Arch_To_bd_SQL_);
    SE_Interval_arch_ = Number_Box(box, "SE_Interval_arch");
    form->addRow("Интервал архивирования", With_Note(SE_Interval_arch_, "мин"));
    CB_UseWebServer_ = Check_Box(box, "CB_UseWebServer", "Использовать WEB-сервер");
    form->addRow(CB_UseWebServer_);
    SE_Port_WebServ_ = Number_Box(box, "SE_Port_WebServ", 80, 1000000);
    form->addRow("Порт WEB-сервера", SE_Port_WebServ_);
    return box;
}

QWidget* TParamPC6806::Build_Lists() {
    auto* lists = new QWidget(this);
    all_params_ = new ParamList(lists);
    all_params_->setObjectName("ListBoxAllPar");
    all_params_->setFixedWidth(kAllParamsWidth);
    meter_params_ = new ParamList(lists);
    meter_params_->setObjectName("ListBoxParSET4");
    // Each list names the other as its source and runs the same method as the matching button.
    // What the left list accepts is removed from the meter, what the right list accepts is added.
    // Both lists must exist before this wiring.
    all_params_->Accept_From(meter_params_, [this] { Move_Left(); });
    meter_params_->Accept_From(all_params_, [this] { Move_Right(); });

    auto* move = new QWidget(lists);
    move->setFixedWidth(kMoveColumnWidth);
    auto* right = new QPushButton(">", move);
    right->setObjectName("Button_Right");
    auto* left = new QPushButton("<", move);
    left->setObjectName("Button_Left");
    connect(right, &QPushButton::clicked, this, [this] { Move_Right(); });
    connect(left, &QPushButton::clicked, this, [this] { Move_Left(); });
    auto* column = new QVBoxLayout(move);
    column->addStretch();
    column->addWidget(right);
    column->addWidget(left);
    column->addStretch();

    // Both lists were created before the two buttons, so the default tab order would go from list
    // to list first. These calls make it follow the screen from left to right.
    setTabOrder(all_params_, right);
    setTabOrder(right, left);
    setTabOrder(left, meter_params_);

    auto* layout = new QHBoxLayout(lists);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(all_params_);
    layout->addWidget(move);
    layout->addWidget(meter_params_, 1);
    return lists;
}

// Applies one edit to the program's own record of the current slot, without waiting for OK, then
// rebuilds the right list from the result. The rebuild also renumbers the stored positions, on
// which the next Move_Left relies. The callback holds `edit` by reference, so it must not be kept
// after Change_Meter returns.
void TParamPC6806::Edit_Params(const std::function<void(TSET4TM&)>& edit) {
    program_.Change_Meter(NomerSET4TM, [&edit](TSET4TM& meter, TNomerTelefona&, int32_t) { edit(meter); });
    RefreshListBoxParSET4(NomerSET4TM);
}

// Prepare_Meter_Slot comes first because the right list is read from Meters.at(n), which throws if
// the table has no such element. For an existing meter this leaves the name, address and other
// per-meter fields alone; Load_Meter fills those.
void TParamPC6806::BeforeShowOptionsUstr(int32_t n) {
    program_.Prepare_Meter_Slot(n);
    NomerSET4TM = n;
    Fill_All_Params();
    RefreshListBoxParSET4(n);
    // With 4 meters in the table, n = 5 is a new one and gets the name "S_5". Fields not reset
    // here keep what the previous use left in them, apart from those Load_Shared_Settings fills.
    if (n > program_.View().tables.Kol_SET4TM) {
        hidden_.AutoCRC = true;
        NamePC_->setText(QString("S_%1").arg(n));
        SE_Tcp_port_->setValue(kNewMeterTcpPort);
    }
    Load_Shared_Settings();
    NamePC_->setFocus();
}

// Rebuilds the left list from the catalogue. It runs again after a change of units, so that the
// texts are read afresh.
void TParamPC6806::Fill_All_Params() {
    const Catalogue& catalogue = *program_.View().Params;
    // clear() loses the current row, so it is remembered and put back. On the first fill it is -1,
    // which leaves nothing selected.
    const int row = all_params_->currentRow();
    all_params_->clear();
    for (int number = 1; number <= kMaxParams; ++number) {
        // Unnamed entries are skipped, so a row does not give the catalogue number. If entry 2 is
        // unnamed, row 1 holds number 3, which is why the item carries its number.
        if (catalogue[number].Name.empty())
            continue;
        auto* item = new QListWidgetItem(Param_Text(catalogue[number]), all_params_);
        item->setData(kItemNumber, number);
    }
    all_params_->setCurrentRow(row);
}

// Shows the record as the program holds it now, not a copy kept by the dialog. Slot n must exist,
// or at() throws.
void TParamPC6806::RefreshListBoxParSET4(int32_t n) {
    const Catalogue& catalogue = *program_.View().Params;
    const TSET4TM& meter = program_.View().tables.Meters.at(Index(n));
    const int row = meter_params_->currentRow();
    meter_params_->clear();
    for (int32_t j = 1; j <= SelectedCount(meter); ++j) {
        // Selected parameters count from 1. A number outside the catalogue is shown as bare digits
        // instead of being used as an index, so the row can still be seen and removed.
        const int32_t number = meter.Numbers_Of_Params_Which_IN_Opros[Index(j)];
        const QString text =
            number >= 0 && number <= kMaxParams ? Param_Text(catalogue[number]) : QString::number(number);
        auto* item = new QListWidgetItem(text, meter_params_);
        item->setData(kItemNumber, j);
    }
    // After the last of 5 rows is removed, the old row 4 is limited to 3, the new last one, so
    // repeated removals need no new click. An emptied list gives -1, no selection.
    meter_params_->setCurrentRow(std::min(row, meter_params_->count() - 1));
}

void TParamPC6806::Move_Right() {
    const QListWidgetItem* item = all_params_->currentItem();
    if (item == nullptr)
        return;
    // The number is copied out before the edit because Edit_Params rebuilds the right list, and
    // the same pattern in Move_Left would otherwise be left with a deleted item.
    const int number = item->data(kItemNumber).toInt();
    Edit_Params([number](TSET4TM& meter) { Add_Selected_Param(meter, number); });
}

void TParamPC6806::Move_Left() {
    const QListWidgetItem* item = meter_params_->currentItem();
    if (item == nullptr)
        return;
    // This is the position in the meter's selection, not a catalogue number, so exactly the chosen
    // row is meant even if a parameter occurs twice.
    const int number = item->data(kItemNumber).toInt();
    Edit_Params([number](TSET4TM& meter) { Remove_Selected_Param(meter, number); });
}

// Takes effect at once, like the parameter moves. Both lists take their texts from the catalogue,
// so both are refilled after the program has handled the change.
void TParamPC6806::Change_Units(bool kVt) {
    program_.Change_Units(kVt);
    Fill_All_Params();
    RefreshListBoxParSET4(NomerSET4TM);
}

// Must stay the mirror of Store_Shared_Settings. A setting stored there but not loaded here would
// be overwritten on OK with whatever its control last held. Spin boxes limit a value to their
// range, so one outside it comes back changed.
void TParamPC6806::Load_Shared_Settings() {
    const Settings& settings = program_.View().settings;
    povtornZapros_->setValue(settings.Povtor_Zapros);
    Interval_oprosa_c_->setValue(settings.Interval_oprosa_ch);
    TimeoutSE_->setValue(settings.Timeout_Merc230);
    Separat_->setText(QString::fromStdString(settings.ProfilSeparator));
    DateTimePicker1_->setTime(Time_Of(settings.TimeArch));
    Arhc_timer_->setChecked(settings.CanArch_Profil_by_Timer);
    Arhc_period_->setChecked(settings.Can_Arhc_period);
    Arhc_Period_CB_->setCurrentText(QString::number(settings.Arhc_Period_Timeout));
    CB_Sync_t_->setChecked(settings.Can_Sync_Time);
    sync_t_->setTime(Time_Of(settings.Time_Sync_Time));
    CB_Save_Obmen_v_File_->setChecked(settings.Save_Obmen_v_File);
    PQS_kVt_->setChecked(settings.P_S_Q_kVt);
    CB_Arch_To_bd_SQL_->setChecked(settings.Arch_To_bd_SQL);
    SE_Interval_arch_->setValue(settings.Interval_arch);
    CB_UseWebServer_->setChecked(settings.UseWebServer);
    SE_Port_WebServ_->setValue(settings.Port_WebServ);
    // No control shows this flag. It is carried from the settings back to them on OK, and into the
    // meter record by Store_Meter.
    hidden_.ReadZachPar = settings.Get_Zach_Par;
}

// Overwrites only the fields that have a control or a hidden value here; the caller passes a copy
// of the current settings so that the rest are kept.
void TParamPC6806::Store_Shared_Settings(Settings& settings) const {
    settings.Povtor_Zapros = povtornZapros_->value();
    settings.Interval_oprosa_ch = Interval_oprosa_c_->value();
    settings.Timeout_Merc230 = TimeoutSE_->value();
    settings.ProfilSeparator = Separat_->text().toStdString();
    settings.TimeArch = Seconds_Of(DateTimePicker1_->time());
    settings.CanArch_Profil_by_Timer = Arhc_timer_->isChecked();
    settings.Can_Arhc_period = Arhc_period_->isChecked();
    // The period is read as text; if it is not a number, 12 hours are stored.
    settings.Arhc_Period_Timeout = Number_Or(Arhc_Period_CB_->currentText(), kDefaultArchivePeriod);
    settings.Can_Sync_Time = CB_Sync_t_->isChecked();
    settings.Time_Sync_Time = Seconds_Of(sync_t_->time());
    settings.Save_Obmen_v_File = CB_Save_Obmen_v_File_->isChecked();
    settings.P_S_Q_kVt = PQS_kVt_->isChecked();
    settings.Arch_To_bd_SQL = CB_Arch_To_bd_SQL_->isChecked();
    settings.Interval_arch = SE_Interval_arch_->value();
    settings.UseWebServer = CB_UseWebServer_->isChecked();
    settings.Port_WebServ = SE_Port_WebServ_->value();
    settings.Get_Zach_Par = hidden_.ReadZachPar;
}

// Fills the controls from the record and changes nothing in the program. The timeout is left out,
// as it comes from the shared settings. The braces at the end are matched by position, so their
// order must follow the fields of HiddenMeterSettings.
void TParamPC6806::Load_Meter(const TSET4TM& meter, const TNomerTelefona& telephone) {
    NamePC_->setText(QString::fromStdString(meter.Name));
    E_Rus_Name_->setText(QString::fromStdString(meter.Rus_Name));
    ME_Adress_SEB2_->setText(QString::fromStdString(meter.Adress_SEB_2));
    Pwd_->setText(QString::fromStdString(meter.Password));
    Commport_->setCurrentText(QString::fromStdString(meter.Port));
    Skorost_->setCurrentText(QString::number(meter.skorost));
    paritycb_->setCurrentText(QString::fromStdString(meter.parity));
    // Only the value 1 counts as TCP. Any other value shows as unchecked and is stored back as 0.
    CB_Use_TCP_->setChecked(meter.RTU_TCP == 1);
    SE_Tcp_port_->setValue(meter.PortTCP);
    CB_virtual_com_->setChecked(meter.Virtual_com);
    Delitel_Psum_->setValue(meter.Delitel_Psum);
    PostA_->setValue(meter.Delitel_Pabc_Q);
    Delitel_U_I_->setValue(meter.Delitel_I);
    Delitel_E_->setValue(meter.Delitel_E);
    DTR_->setChecked(meter.DTR);
    Ku_->setValue(meter.Ku);
    Ki_->setValue(meter.Ki);
    Zapret_Avto_Opros_cb_->setChecked(meter.Zapret_Avto_Opros);
    Nomer_telef_->setText(QString::fromStdString(telephone.NomerTelefona));
    Stroka_inicializ_->setText(QString::fromStdString(telephone.Strokainicializacii));
    // The box "Считывать защелкнутые параметры" keeps the shared setting it was loaded with.
    hidden_ = {meter.AutoCRC,      meter.TypeCRC, meter.AutoOpenChan,
               meter.RTS,          meter.Persent, meter.download_Profil_N_2,
               hidden_.ReadZachPar};
}

// Writes into the caller's record in place and does not touch the program's tables. Fields not
// assigned here, such as the list of selected parameters, keep their values, so an existing meter
// must be passed with its current record.
void TParamPC6806::Store_Meter(TSET4TM& meter, TNomerTelefona& telephone, bool added,
                               int32_t Kol_SET4TM) const {
    meter.Name = Meter_Name_Or_Default(NamePC_->text().toStdString(), added, Kol_SET4TM);
    meter.Rus_Name = E_Rus_Name_->text().toStdString();
    meter.Adress_SEB_2 = ME_Adress_SEB2_->text().toStdString();
    meter.Password = Pwd_->text().toStdString();
    meter.Port = Commport_->currentText().toStdString();
    // Speed text that is not a number is stored as 9600.
    meter.skorost = Number_Or(Skorost_->currentText(), kDefaultSpeed);
    meter.parity = paritycb_->currentText().toStdString();
    meter.Timeout = TimeoutSE_->value();
    meter.RTU_TCP = CB_Use_TCP_->isChecked() ? 1 : 0;
    meter.PortTCP = SE_Tcp_port_->value();
    meter.Virtual_com = CB_virtual_com_->isChecked();
    meter.Delitel_Psum = Delitel_Psum_->value();
    meter.Delitel_Pabc_Q = PostA_->value();
    meter.Delitel_I = Delitel_U_I_->value();
    meter.Delitel_E = Delitel_E_->value();
    meter.DTR = DTR_->isChecked();
    meter.Ku = Ku_->value();
    meter.Ki = Ki_->value();
    meter.Zapret_Avto_Opros = Zapret_Avto_Opros_cb_->isChecked();
    // These values have no control. They come from Load_Meter, or for a new meter from the
    // previous use, with AutoCRC set to true.
    meter.AutoCRC = hidden_.AutoCRC;
    meter.TypeCRC = hidden_.TypeCRC;
    meter.AutoOpenChan = hidden_.AutoOpenChan;
    meter.RTS = hidden_.RTS;
    meter.Persent = hidden_.Persent;
    meter.download_Profil_N_2 = hidden_.download_Profil_N_2;
    meter.ReadZachPar = hidden_.ReadZachPar ? 1 : 0;
    telephone.NomerTelefona = Nomer_telef_->text().toStdString();
    telephone.Strokainicializacii = Stroka_inicializ_->text().toStdString();
}

// Stores the shared settings only; the meter's own fields reach a record through a separate call
// of Store_Meter. The settings are applied before QDialog::accept closes the dialog, so code that
// reacts to the accepted result already finds them in place.
void TParamPC6806::accept() {
    Settings settings = program_.View().settings;
    Store_Shared_Settings(settings);
    program_.Apply_Settings(settings);
    QDialog::accept();
}

}  // namespace trelmo
