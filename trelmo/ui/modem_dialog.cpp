/*
 * Builds the form for one GSM modem and moves values between its controls and a TGSMmodem record.
 * The constructor takes starting values for several controls from a default-constructed record,
 * Load_Modem shows an existing one, and Store_Modem writes the controls into the record it is
 * given. The code here touches no shared table and takes no lock, so guarding the record is up to
 * the caller. Load_Modem and Store_Modem must stay in step: a field handled by only one of them
 * would be lost or overwritten in an edit.
 */
#include "trelmo/ui/modem_dialog.h"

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
#include <QVBoxLayout>

#include "trelmo/ui/dialog_controls.h"

namespace trelmo {
namespace {

constexpr int kDialogWidth = 534;
constexpr int kDialogHeight = 435;
constexpr int kComPorts = 38;

}  // namespace

TParGSMmodem::TParGSMmodem(QWidget* parent) : QDialog(parent) {
    setObjectName("ParGSMmodem");
    setWindowTitle("Параметры GSM-модема");
    // Taking the starting values from the record type keeps the form in agreement with it: a
    // default changed in TGSMmodem appears here without an edit.
    const TGSMmodem defaults;

    auto* form = new QFormLayout;
    Name_modem_ = Text_Box(this, "Name_modem");
    form->addRow("Название GSM-модема", Name_modem_);
    QStringList ports;
    for (int n = 1; n <= kComPorts; ++n)
        ports.append(QString("\\\\.\\COM%1").arg(n));
    ComPort_ = Drop_Down(this, "ComPort_", ports, true);
    ComPort_->setCurrentText(QString::fromStdString(defaults.ComPort));
    form->addRow("Привязать к COM-порту", ComPort_);
    // The position in this list is the stored value: 0 for the Меркурий 228 gateway, 1 for another
    // modem. New types belong at the end, since reordering would change the meaning of records
    // already stored.
    TypeGSMmodem_ = Drop_Down(this, "TypeGSMmodem", {"GSM-шлюз Меркурий 228", "Другой GSM-модем"}, false);
    form->addRow("Тип GSM-модема", TypeGSMmodem_);
    NomerTelefona_ = Text_Box(this, "NomerTelefona");
    form->addRow("Номер телефона", NomerTelefona_);
    // The check box caption and the label beside it form one sentence, split over the two columns
    // of the row.
    Zvonit_nesk_GSM_ = Check_Box(this, "Zvonit_nesk_GSM", "Звонить на несколько модемов по");
    form->addRow(Zvonit_nesk_GSM_, new QLabel("очереди. Номер задаётся в устройстве", this));
    Stroka_inicializacii_ = Text_Box(this, "Stroka_inicializacii");
    Stroka_inicializacii_->setText(QString::fromStdString(defaults.Stroka_inicializacii));
    form->addRow("Строка иниализации", Stroka_inicializacii_);
    Disconnect_after_opros_ = Check_Box(this, "Disconnect_after_opros", "После опроса разъединяться");
    form->addRow(Disconnect_after_opros_);
    Interval_megdu_sborom_dannih_ = Number_Box(this, "Interval_megdu_sborom_dannih");
    form->addRow("Интервал между сбором данных. мин", Interval_megdu_sborom_dannih_);
    count_povtor_nabor_ = Number_Box(this, "count_povtor_nabor");
    form->addRow("Число попыток набора номера телефона", count_povtor_nabor_);
    Interval_megdu_popitkami_ = Number_Box(this, "Interval_megdu_popitkami");
    form->addRow("Интервал между попытками набора, сек", Interval_megdu_popitkami_);
    // The limits in milliseconds run from 0.3 seconds to 10.5 minutes.
    Timeout_Wait_otvet_from_GSMmodem_ = Number_Box(this, "Timeout_Wait_otvet_from_GSMmodem", 300, 630000);
    Timeout_Wait_otvet_from_GSMmodem_->setValue(defaults.Timeout_Wait_otvet_from_GSMmodem);
    form->addRow("Таймаут ожидания ответа от GSM-модема на СОМ-порту",
                 With_Note(Timeout_Wait_otvet_from_GSMmodem_, "милисекунд"));

    auto* gateway = new QGroupBox("Настройки GSM-шлюза Меркурий-228", this);
    auto* gateway_form = new QFormLayout(gateway);
    NomerPortaMerc228_ = Number_Box(gateway, "NomerPortaMerc228", 1, 2);
    NomerPortaMerc228_->setValue(defaults.NomerPortaMerc228);
    gateway_form->addRow("Номер порта GSM-шлюза Меркурий-228", NomerPortaMerc228_);
    // The index is stored, not the speed: 1 stands for 300, 6 for 9600 and 11 for 115200. The
    // reserved entry at 0 has to stay, because without it each speed would move down by one.
    Skorost_Porta_merc228_ = Drop_Down(gateway, "Skorost_Porta_merc228",
                                       {"зарезервировано", "300", "600", "1200", "2400", "4800", "9600",
                                        "14400", "28800", "38400", "57600", "115200"},
                                       false);
    Skorost_Porta_merc228_->setCurrentIndex(defaults.Skorost_Porta_merc228);
    gateway_form->addRow("Скорость порта GSM-шлюза Меркурий-228", Skorost_Porta_merc228_);
    Timeout_propuska_packeta_merc228_ = Number_Box(gateway, "Timeout_propuska_packeta_merc228", 0, 15000);
    Timeout_propuska_packeta_merc228_->setValue(defaults.Timeout_propuska_packeta_merc228);
    gateway_form->addRow("таймаут пропуска пакета, мс", Timeout_propuska_packeta_merc228_);
    // The pause is counted in character times, so its length depends on the port speed: 4
    // characters of 10 bits at 9600 baud last about 4.2 ms.
    Pauza_zavershenija_packeta_merc228_ = Number_Box(gateway, "Pauza_zavershenija_packeta_merc228", 1, 255);
    Pauza_zavershenija_packeta_merc228_->setValue(defaults.Pauza_zavershenija_packeta_merc228);
    gateway_form->addRow("пауза завершения пакета (по умолчанию 4)", Pauza_zavershenija_packeta_merc228_);
    gateway_form->addRow(new QLabel("(измеряется в длительности приема одного символа)", gateway));
    // This box is in no layout and only carries Type_obmen228 from Load_Modem to Store_Modem. It
    // must be hidden explicitly, or as a child of the group box it would be drawn over the other
    // controls.
    Type_obmen_ = Check_Box(gateway, "Type_obmen", "Тип обмена");
    Type_obmen_->hide();

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton("OK", QDialogButtonBox::AcceptRole);
    buttons->addButton("Cancel", QDialogButtonBox::RejectRole);
    ok->setDefault(true);
    // Closing with OK writes no record here; the values stay in the controls until Store_Modem is
    // called.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(gateway);
    layout->addStretch();
    layout->addWidget(buttons);
    resize(kDialogWidth, kDialogHeight);
    // A fixed border: the size the contents need, at least the dialog's own.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

// Number boxes clamp what they are given, so a gateway port number of 5 is shown, and later
// stored, as 2. Each control is set, so nothing remains from the modem shown before.
void TParGSMmodem::Load_Modem(const TGSMmodem& modem) {
    Name_modem_->setText(QString::fromStdString(modem.Name));
    ComPort_->setCurrentText(QString::fromStdString(modem.ComPort));
    TypeGSMmodem_->setCurrentIndex(modem.TypeGSMmodem);
    NomerTelefona_->setText(QString::fromStdString(modem.NomerTelefona));
    Zvonit_nesk_GSM_->setChecked(modem.Zvonit_na_neskolko_GSMmodemov);
    Stroka_inicializacii_->setText(QString::fromStdString(modem.Stroka_inicializacii));
    Disconnect_after_opros_->setChecked(modem.Disconnect_after_opros);
    Interval_megdu_sborom_dannih_->setValue(modem.Interval_megdu_sborom_dannih);
    count_povtor_nabor_->setValue(modem.count_povtor_nabor);
    Interval_megdu_popitkami_->setValue(modem.Interval_megdu_popitkami);
    Timeout_Wait_otvet_from_GSMmodem_->setValue(modem.Timeout_Wait_otvet_from_GSMmodem);
    NomerPortaMerc228_->setValue(modem.NomerPortaMerc228);
    // The record must hold an index from 0 to 11; QComboBox treats one outside its list as no
    // selection.
    Skorost_Porta_merc228_->setCurrentIndex(modem.Skorost_Porta_merc228);
    Timeout_propuska_packeta_merc228_->setValue(modem.Timeout_propuska_packeta_merc228);
    Pauza_zavershenija_packeta_merc228_->setValue(modem.Pauza_zavershenija_packeta_merc228);
    Type_obmen_->setChecked(modem.Type_obmen228);
}

// Changes only the fields assigned below. Kol_Modems serves just the default name, so for an added
// modem it should already count that modem if the names are to start from 1.
void TParGSMmodem::Store_Modem(TGSMmodem& modem, int32_t Kol_Modems) const {
    const QString name = Name_modem_->text();
    // An empty name with Kol_Modems = 3 becomes "GSMmodem3". A name made only of blanks is not
    // empty and is kept as typed.
    modem.Name = name.isEmpty() ? "GSMmodem" + std::to_string(Kol_Modems) : name.toStdString();
    modem.ComPort = ComPort_->currentText().toStdString();
    modem.TypeGSMmodem = TypeGSMmodem_->currentIndex();
    modem.NomerTelefona = NomerTelefona_->text().toStdString();
    modem.Zvonit_na_neskolko_GSMmodemov = Zvonit_nesk_GSM_->isChecked();
    modem.Stroka_inicializacii = Stroka_inicializacii_->text().toStdString();
    modem.Disconnect_after_opros = Disconnect_after_opros_->isChecked();
    modem.Interval_megdu_sborom_dannih = Interval_megdu_sborom_dannih_->value();
    modem.count_povtor_nabor = count_povtor_nabor_->value();
    modem.Interval_megdu_popitkami = Interval_megdu_popitkami_->value();
    modem.Timeout_Wait_otvet_from_GSMmodem = Timeout_Wait_otvet_from_GSMmodem_->value();
    modem.NomerPortaMerc228 = NomerPortaMerc228_->value();
    // The index goes back as it is, in the same numbering that Load_Modem reads.
    modem.Skorost_Porta_merc228 = Skorost_Porta_merc228_->currentIndex();
    modem.Timeout_propuska_packeta_merc228 = Timeout_propuska_packeta_merc228_->value();
    modem.Pauza_zavershenija_packeta_merc228 = Pauza_zavershenija_packeta_merc228_->value();
    modem.Type_obmen228 = Type_obmen_->isChecked();
}

}  // namespace trelmo
