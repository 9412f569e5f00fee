#pragma once
// "Configura Scheda Audio": the output and the input chosen by name (the sound server's
// sinks and sources, or the ALSA devices), kept in the options file, used from then on, and
// a device that is gone at start-up or goes while the program runs replaced by the default
// with a message.
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <memory>

#include "platform/audio/devices/devices.h"

class QComboBox;
class QDialog;

namespace quorvel {

struct AppContext;

inline const QString kOutputOption = QStringLiteral("audio/output");
inline const QString kInputOption = QStringLiteral("audio/input");

class AudioDeviceChoice final : public QObject {
 public:
  explicit AudioDeviceChoice(AppContext& ctx);
  ~AudioDeviceChoice() override;
  void connectSignals();
  // Before the devices open: the choices of the options file (QUORVEL_AUDIO_INPUT=NAME wins).
  void applySavedChoice();
  // After they opened: a chosen device that is not there is said, and the default used.
  void reportStartUp();

  void inputmenu_Click();
  QDialog* dialog() const { return dialog_; }

 private:
  void accept();
  void checkDevices();
  void save(const QString& key, const std::string& id);
  void warn(const QString& text);

  AppContext& ctx_;
  QPointer<QDialog> dialog_;
  QComboBox* outputs_ = nullptr;
  QComboBox* inputs_ = nullptr;
  std::unique_ptr<audio::DeviceWatch> watch_;
  QTimer watchTick_;
};

}  // namespace quorvel
