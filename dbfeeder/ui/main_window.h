#pragma once
// "Загрузчик данных": the settings, the folder listing, the newest log messages, the connection
// state and the write indicator; it lives in the notification area.

#include <QMainWindow>
#include <QSystemTrayIcon>
#include <memory>

#include "dbfeeder/app/feeder.h"
#include "dbfeeder/ui/window_services.h"

class QAction;
class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QSpinBox;
class QTimeEdit;

namespace dbfeeder {

class MainWindow : public QMainWindow, public LoaderHooks {
  public:
    MainWindow(const std::string& program_folder, WindowServices services, Clock clock = SystemClock());
    ~MainWindow() override;

    // Start-up: settings into the controls, "DB_Put.cfg" (message boxes and the editor when it is
    // missing), the connection and the timers. The window itself stays hidden in the notification area.
    void Start();

    Feeder& Loader() { return feeder_; }

    // Notification area.
    void Restore();   // "&Развернуть"
    void Minimise();  // "Свернуть"
    QMenu* TrayMenu() const { return tray_menu_; }

    // LoaderHooks
    void SetWriting(bool writing) override;
    void ProcessEvents() override;
    void ShowFiles(const std::vector<std::string>& names) override;

  protected:
    void changeEvent(QEvent* event) override;
    // Closing the window ends the program, as "Выход" does.
    void closeEvent(QCloseEvent* event) override;

  private:
    QWidget* BuildControls();
    void BuildTray();
    void LoadControls();
    void ShowLog();
    void ShowConnectionEvent(ConnectionEvent event);
    void OnSaveSettings();
    void OnConfigureConnection();
    void OnPackManually();
    void OnExtraSettings();
    // Runs the editor; message boxes for a missing or broken library.
    bool EditConnection(std::string& connection_string);
    // A confirmed connection string could not be written to "DB_Put.cfg".
    void TellNotSaved();

    WindowServices services_;
    Clock clock_;
    Feeder feeder_;

    QLineEdit* filedir_ = nullptr;
    QSpinBox* spin_timer_ = nullptr;
    QTimeEdit* date_time_picker1_ = nullptr;
    QCheckBox* can_delete_days_ = nullptr;
    QSpinBox* days_delete_ = nullptr;
    QListWidget* memo_files_ = nullptr;
    QListWidget* list_box_log_ = nullptr;
    QLabel* label_connect_ = nullptr;
    QLabel* labelcnct_ = nullptr;
    QLabel* shape_ = nullptr;

    QSystemTrayIcon* tray_ = nullptr;
    QMenu* tray_menu_ = nullptr;
    QAction* restore_ = nullptr;
    QAction* minimise_ = nullptr;
};

}  // namespace dbfeeder
