#pragma once
// "Параметры GSM-модема" (TParGSMmodem): the settings of one modem. The dialog lives as long as the
// window and keeps its controls, so a new modem starts from what the dialog showed last.

#include <QDialog>

#include <cstdint>

#include "trelmo/gsm/modem_list.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QSpinBox;

namespace trelmo {

class TParGSMmodem final : public QDialog {
  public:
    explicit TParGSMmodem(QWidget* parent);

    void Load_Modem(const TGSMmodem& modem);
    // The controls into the record's settings; an empty name becomes "GSMmodem" + Kol_Modems.
    void Store_Modem(TGSMmodem& modem, int32_t Kol_Modems) const;

  private:
    QLineEdit* Name_modem_;
    QComboBox* ComPort_;
    QComboBox* TypeGSMmodem_;
    QLineEdit* NomerTelefona_;
    QCheckBox* Zvonit_nesk_GSM_;
    QLineEdit* Stroka_inicializacii_;
    QCheckBox* Disconnect_after_opros_;
    QSpinBox* Interval_megdu_sborom_dannih_;
    QSpinBox* count_povtor_nabor_;
    QSpinBox* Interval_megdu_popitkami_;
    QSpinBox* Timeout_Wait_otvet_from_GSMmodem_;
    QSpinBox* NomerPortaMerc228_;
    QComboBox* Skorost_Porta_merc228_;
    QSpinBox* Timeout_propuska_packeta_merc228_;
    QSpinBox* Pauza_zavershenija_packeta_merc228_;
    QCheckBox* Type_obmen_;  // never shown; its value is stored with the modem
};

}  // namespace trelmo
