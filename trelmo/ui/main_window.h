#pragma once
// The operator's console (TOPCForm): the meter and modem list on the left, the grid of the selected
// meter's values or modem's status on the right, the editing commands, the polling switch, the
// counters of the OPC server and the notification-area icon. It shows the program's tables and
// edits them only through OperatorServices, which owns polling.

#include <QMainWindow>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

#include "trelmo/app/operator_services.h"
#include "trelmo/app/server_link.h"
#include "trelmo/ui/operator_dialogs.h"
#include "trelmo/ui/value_grid.h"

class QAction;
class QLabel;
class QListWidget;
class QMenu;
class QHBoxLayout;
class QPushButton;
class QSplitter;
class QSystemTrayIcon;

namespace trelmo {

class TParamPC6806;
class TParGSMmodem;

// The program's title: the window caption and the notification-area tip.
inline constexpr char kAppTitle[] = "Trelmo — OPC-сервер счётчиков СЭБ-2А, ПСЧ-3ТА, ПСЧ-3АРТ";
inline constexpr char kClientsAdvice[] = "У ОРС-сервера есть клиенты. Желательно перезапустить программу!";
// What the top bar says while the values are not refreshed.
inline constexpr char kPollingStopped[] = "Опрос остановлен";
inline constexpr char kProfileDownload[] = "Скачивается профиль мощности";
inline constexpr char kStaleValues[] = "Значения в таблице сейчас не обновляются";
// The tip of a meter without a link in the list.
inline constexpr char kNoLinkTip[] = "Нет связи со счетчиком";
// The window's size and splitter, kept in the program's folder.
inline constexpr char kWindowSettingsFile[] = "trelmo_window.ini";

// What the window uses from outside; all must outlive it.
struct WindowServices {
    OperatorDialogs& dialogs;
    OpcServerState& server;
    ServerRegistration* registration = nullptr;  // none: the menu "Сервер" is disabled
    bool use_tray = true;  // the desktop has a notification area; without one the window stays shown
    // The MQTT broker state as a line; empty while there is no MQTT output.
    std::function<std::string()> broker_state;
};

class TOPCForm final : public QMainWindow {
  public:
    // The help document is looked for in `program_dir`; `program` must outlive the window.
    TOPCForm(std::filesystem::path program_dir, OperatorServices& program, WindowServices services);
    ~TOPCForm() override;

    // Loads the lists and settings, starts polling when a meter exists, selects meter 1 and starts
    // the timers. The window stays hidden: Show_At_Start decides.
    void Start_Up();
    // In the notification area when there is one, else on the screen.
    void Show_At_Start();

    // Switches polling on or off and shows it on the toggle and the editing controls.
    void Begin_Opros(bool on);
    void Enable_Buttons(bool enabled);
    void Refresh_ListBox();
    void ListBox_Click(int it);

    // The commands, as the buttons and menus run them.
    void Toggle_Opros();
    void Add_PC();
    void Add_Modem();
    void Change_SET4();
    void Delete_Selected();
    void Make_Copy_Dev();
    void Edit_Groups();
    void Open_Meter_List();
    void Save_Meter_List();
    void Open_Modem_List();
    void Save_Modem_List();
    void Show_Help();

    void HideMainForm();
    void RestoreMainForm();

    // The counters, the polling state, the marks of meters without a link and the status table of a
    // selected modem, as the 500 ms timer refreshes them.
    void Refresh_Status();

    // A caption and a value label at the right of the top bar, after those added before; the value
    // label is named `name` and is the caller's to refresh.
    QLabel* Add_Top_Bar_Counter(const QString& caption, const char* name);

    // The meter's link check failed: its "Alarm" item is 1.
    bool Meter_Without_Link(int32_t slot) const;

    OperatorServices& Program() { return program_; }
    ValueGrid& Grid() { return grid_; }
    QListWidget* List() const { return list_; }
    TParamPC6806* Meter_Dialog() const { return meter_dialog_; }
    TParGSMmodem* Modem_Dialog() const { return modem_dialog_; }
    int32_t Selected_Modem() const { return selected_modem_; }
    bool ShownOnce() const { return shown_once_; }

  protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    void Build_Menus();
    QWidget* Build_Top_Bar();
    void Build_Tray();
    // Says in the top bar when the values shown are not being refreshed.
    void Show_Polling_State();
    void Mark_Meters_Without_Link();
    void Restore_Layout();
    void Save_Layout() const;
    void Show_Opros(bool on);
    void Show_Meter(int32_t slot);
    void Show_Modem_Status(int32_t nomer);
    void Select_Row(int row);
    void Change_Modem(int32_t nomer);
    void Delete_Modem(int32_t nomer);
    // The modem of list row `row`, or 0 for a meter, blank or heading row.
    int32_t Modem_Of_Row(int row) const;
    void Exit();

    std::filesystem::path program_dir_;
    OperatorServices& program_;
    WindowServices services_;
    ValueGrid grid_;
    int32_t selected_modem_ = 0;
    bool shown_once_ = false;
    bool exited_ = false;

    QListWidget* list_;
    QPushButton* add_meter_button_;
    QPushButton* add_modem_button_;
    QPushButton* change_button_;
    QPushButton* delete_button_;
    QPushButton* opros_button_;
    QLabel* clients_;
    QLabel* ua_sessions_;
    QLabel* groups_;
    QLabel* polling_state_;
    QHBoxLayout* counters_;
    QSplitter* splitter_;
    QLabel* broker_;
    QAction* add_meter_action_;
    QAction* add_modem_action_;
    QAction* change_action_;
    QAction* delete_action_;
    QAction* copy_action_;
    QAction* restore_action_;
    QAction* hide_action_;
    QMenu* tray_menu_;
    QSystemTrayIcon* tray_ = nullptr;
    TParamPC6806* meter_dialog_;
    TParGSMmodem* modem_dialog_;
};

}  // namespace trelmo
