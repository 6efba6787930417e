#pragma once
// "Параметры связи с устройством" (TParamPC6806): one meter record, its telephone record, its polled
// parameters and, on the same page, the settings shared by all meters. The dialog lives as long as
// the window and keeps its controls between uses, so a new meter starts from the last one entered.

#include <QDialog>

#include <cstdint>
#include <functional>

#include "trelmo/app/operator_services.h"
#include "trelmo/model/meter_record.h"
#include "trelmo/model/telephone.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QSpinBox;
class QTimeEdit;

namespace trelmo {

class ParamList;

class TParamPC6806 final : public QDialog {
  public:
    static constexpr int32_t kNewMeterTcpPort = 32100;

    // Reads and writes the control's tables, settings and catalogue; the control outlives the dialog.
    TParamPC6806(QWidget* parent, OperatorServices& program);

    // Prepares the dialog for meter slot n: fills both lists, sets NomerSET4TM; a new meter
    // (n > Kol_SET4TM) gets the name "S_" + n, TCP port 32100 and automatic checksum detection;
    // then the shared settings are loaded.
    void BeforeShowOptionsUstr(int32_t n);
    // The per-meter controls from an existing meter.
    void Load_Meter(const TSET4TM& meter, const TNomerTelefona& telephone);
    // The per-meter controls into a record; an empty name takes the default for an added or changed
    // meter (Kol_SET4TM counted after an add).
    void Store_Meter(TSET4TM& meter, TNomerTelefona& telephone, bool added, int32_t Kol_SET4TM) const;
    // The right list from meter slot n.
    void RefreshListBoxParSET4(int32_t n);

    int32_t NomerSET4TM = 0;

    // "OK": the shared settings into the program and "cnf.ini"; "SEB_2.val" goes.
    void accept() override;

  private:
    // The settings panel's controls that no dialog page shows but whose values travel with it.
    struct HiddenMeterSettings {
        bool AutoCRC = true;
        uint8_t TypeCRC = 2;
        bool AutoOpenChan = true;
        bool RTS = false;
        int32_t Persent = 0;
        bool download_Profil_N_2 = false;
        bool ReadZachPar = false;  // "Считывать защелкнутые параметры", also the shared "Get_Zach_Par"
    };

    QWidget* Build_Meter_Panel();
    QWidget* Build_Shared_Panel();
    QWidget* Build_Lists();
    void Load_Shared_Settings();
    void Store_Shared_Settings(Settings& settings) const;
    void Fill_All_Params();
    void Move_Right();
    void Move_Left();
    void Change_Units(bool kVt);
    // Adds or removes a selected parameter of the edited meter.
    void Edit_Params(const std::function<void(TSET4TM&)>& edit);

    OperatorServices& program_;
    HiddenMeterSettings hidden_;

    QLineEdit* NamePC_;
    QLineEdit* E_Rus_Name_;
    QLineEdit* ME_Adress_SEB2_;
    QLineEdit* Pwd_;
    QComboBox* Commport_;
    QComboBox* Skorost_;
    QComboBox* paritycb_;
    QSpinBox* TimeoutSE_;
    QCheckBox* CB_Use_TCP_;
    QSpinBox* SE_Tcp_port_;
    QCheckBox* CB_virtual_com_;
    QSpinBox* Delitel_Psum_;
    QSpinBox* PostA_;
    QSpinBox* Delitel_U_I_;
    QSpinBox* Delitel_E_;
    QCheckBox* DTR_;
    QSpinBox* Ku_;
    QSpinBox* Ki_;
    QCheckBox* Zapret_Avto_Opros_cb_;
    QLineEdit* Nomer_telef_;
    QLineEdit* Stroka_inicializ_;

    QSpinBox* povtornZapros_;
    QSpinBox* Interval_oprosa_c_;
    QLineEdit* Separat_;
    QTimeEdit* DateTimePicker1_;
    QCheckBox* Arhc_timer_;
    QCheckBox* Arhc_period_;
    QComboBox* Arhc_Period_CB_;
    QCheckBox* CB_Sync_t_;
    QTimeEdit* sync_t_;
    QCheckBox* CB_Save_Obmen_v_File_;
    QCheckBox* PQS_kVt_;
    QCheckBox* CB_Arch_To_bd_SQL_;
    QSpinBox* SE_Interval_arch_;
    QCheckBox* CB_UseWebServer_;
    QSpinBox* SE_Port_WebServ_;

    ParamList* all_params_;
    ParamList* meter_params_;
};

}  // namespace trelmo
