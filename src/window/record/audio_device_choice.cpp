/*
 * Keeps the user's output and input devices in step between the options file, the audio layer and
 * a dialog. applySavedChoice hands over the saved names before the devices open, and reportStartUp
 * checks them afterwards. The dialog is built once, refilled at each opening, and its Ok leads to
 * accept(), which applies and saves what changed. A watch polled by a timer notices devices that
 * vanish later; that fallback and the one at start-up are not saved, so the options file keeps the
 * user's choice.
 */
#include "window/record/audio_device_choice.h"

#include <QAction>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "appdata/options_file.h"
#include "platform/ui/dialogs.h"
#include "window/context/app_context.h"
#include "window/context/controls.h"

namespace quorvel {

namespace {

const QString kCaption = QStringLiteral("REGISTRAZIONE");

QString q(const std::string& s) {
  return QString::fromStdString(s);
}

// What a person reads: the description, with the name where two descriptions are alike.
void fill(QComboBox* box, const std::vector<audio::NamedDevice>& list) {
  // The count includes the device itself, so 1 means unique. Two devices described as "USB Audio"
  // become "USB Audio (id)", each with its own id. The id also goes in as item data, which is what
  // accept() reads back, never the visible text.
  for (const audio::NamedDevice& d : list) {
    const auto same = std::count_if(list.begin(), list.end(), [&](const audio::NamedDevice& o) {
      return o.description == d.description;
    });
    box->addItem(
        same > 1 ? QStringLiteral("%1 (%2)").arg(q(d.description), q(d.id)) : q(d.description),
        q(d.id));
  }
}

bool has(const std::vector<audio::NamedDevice>& list, const std::string& id) {
  return std::any_of(list.begin(), list.end(),
                     [&](const audio::NamedDevice& d) { return d.id == id; });
}

}  // namespace

AudioDeviceChoice::AudioDeviceChoice(AppContext& ctx) : ctx_(ctx) {
  // Checked once a second, only while a device of the user's is in use.
  watchTick_.setInterval(1000);
  QObject::connect(&watchTick_, &QTimer::timeout, this, [this] { checkDevices(); });
}

AudioDeviceChoice::~AudioDeviceChoice() {
  // The dialog is a child of the main window, which may have deleted it already; the QPointer is
  // then null and the delete does nothing.
  delete dialog_.data();
}

void AudioDeviceChoice::connectSignals() {
  if (Controls* c = ctx_.controls; c && c->inputmenu)
    QObject::connect(c->inputmenu, &QAction::triggered, this, [this] { inputmenu_Click(); });
}

void AudioDeviceChoice::applySavedChoice() {
  const OptionsFile options(ctx_.folder.path);
  std::string input = options.text(kInputOption).toStdString();
  // The variable overrides the saved input unless it is unset, empty or "null". It is not written
  // to the options file, so it holds for this run alone.
  if (const char* v = std::getenv("QUORVEL_AUDIO_INPUT"); v && *v && std::strcmp(v, "null") != 0)
    input = v;
  audio::preferDevices(options.text(kOutputOption).toStdString(), input);
}

void AudioDeviceChoice::reportStartUp() {
  const std::string out = audio::chosenOutputDevice();
  const std::string in = audio::chosenInputDevice();
  // The defaults need no check: start-up asks the sound server nothing more.
  if (out.empty() && in.empty()) return;
  const audio::DeviceChoices now = audio::listDeviceChoices();
  if (!out.empty() && !has(now.outputs, out)) {
    // An empty name stands for the system default. The output is settled before the input because
    // the input's fallback below passes the chosen output on again.
    audio::chooseOutputDevice("");
    warn(QStringLiteral("Il dispositivo di uscita \"%1\" scelto in Configura Scheda Audio non c'è: "
                        "si usa quello predefinito.")
             .arg(q(out)));
  }
  if (!in.empty() && !has(now.inputs, in)) {
    // preferDevices takes both names at once, so the current output is handed back to it; an empty
    // one here would drop the user's output along with the missing input.
    audio::preferDevices(audio::chosenOutputDevice(), "");
    warn(QStringLiteral("Il dispositivo di ingresso \"%1\" scelto in Configura Scheda Audio non "
                        "c'è: si registra da quello predefinito.")
             .arg(q(in)));
  }
  // Asked afresh instead of using out and in, since the fallbacks above may have replaced both.
  // With defaults alone there is nothing to watch for.
  if (now.soundServer &&
      (!audio::chosenOutputDevice().empty() || !audio::chosenInputDevice().empty())) {
    watch_ = std::make_unique<audio::DeviceWatch>();
    if (watch_->running()) watchTick_.start();
  }
}

void AudioDeviceChoice::inputmenu_Click() {
  // Built on the first use, and again should the main window have deleted it. outputs_ and inputs_
  // are plain pointers to its children, valid just as long as dialog_ is not null.
  if (!dialog_) {
    auto* d = new QDialog(ctx_.window);
    d->setObjectName(QStringLiteral("frmAudioDevices"));
    d->setWindowTitle(QStringLiteral("Configura Scheda Audio"));
    auto* form = new QFormLayout(d);
    outputs_ = new QComboBox(d);
    outputs_->setObjectName(QStringLiteral("cmbOutputDevice"));
    inputs_ = new QComboBox(d);
    inputs_->setObjectName(QStringLiteral("cmbInputDevice"));
    for (QComboBox* box : {outputs_, inputs_}) {
      box->setSizeAdjustPolicy(QComboBox::AdjustToContents);
      box->setMinimumContentsLength(32);
    }
    form->addRow(QStringLiteral("Uscita:"), outputs_);
    form->addRow(QStringLiteral("Ingresso:"), inputs_);
    auto* where = new QLabel(d);
    where->setObjectName(QStringLiteral("lblDeviceSource"));
    form->addRow(where);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, d);
    form->addRow(buttons);
    QObject::connect(buttons, &QDialogButtonBox::accepted, d, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, d, &QDialog::reject);
    QObject::connect(d, &QDialog::accepted, this, [this] { accept(); });
    dialog_ = d;
  }
  const audio::DeviceChoices now = audio::listDeviceChoices();
  outputs_->clear();
  outputs_->addItem(QStringLiteral("Predefinito del sistema"), QString());
  fill(outputs_, now.outputs);
  // findData gives -1 for a name that is no longer listed, and max turns that into row 0, the
  // system default added first.
  outputs_->setCurrentIndex(std::max(0, outputs_->findData(q(audio::chosenOutputDevice()))));
  inputs_->clear();
  fill(inputs_, now.inputs);
  // The row number is the input's place in the list, the same number RecInputIndex holds. With 4
  // inputs a stored 7 shows row 3, and Ok then counts as a change because 3 differs from 7.
  inputs_->setCurrentIndex(std::clamp(ctx_.state.RecInputIndex, 0, inputs_->count() - 1));
  inputs_->setEnabled(inputs_->count() > 0);
  if (auto* where = dialog_->findChild<QLabel*>(QStringLiteral("lblDeviceSource")))
    where->setText(now.soundServer ? QStringLiteral("Dispositivi del server audio")
                                   : QStringLiteral("Dispositivi ALSA: la nuova uscita si usa "
                                                    "dal prossimo avvio"));
  // open() returns at once; the outcome arrives later through the accepted signal, and Cancel
  // changes nothing.
  dialog_->open();
}

void AudioDeviceChoice::accept() {
  const std::string out = outputs_->currentData().toString().toStdString();
  // An unchanged output is left alone, so Ok does not reopen or save it. The default row yields an
  // empty name, which is saved too and so replaces an earlier choice.
  if (out != audio::chosenOutputDevice()) {
    if (audio::chooseOutputDevice(out))
      save(kOutputOption, out);
    else
      warn(QStringLiteral("Il dispositivo di uscita \"%1\" non c'è più.").arg(q(out)));
  }
  if (inputs_->count() > 0 && inputs_->currentIndex() != ctx_.state.RecInputIndex) {
    const std::string in = inputs_->currentData().toString().toStdString();
    const int index = audio::chooseInputDevice(in);
    // A negative index means the input could not be chosen; RecInputIndex, the other box and the
    // options file then keep their earlier values.
    if (index < 0) {
      warn(QStringLiteral("Il dispositivo di ingresso \"%1\" non c'è più.").arg(q(in)));
    } else {
      // As the list of inputs did: the recorder and the level window follow RecInputIndex.
      ctx_.state.RecInputIndex = index;
      if (Controls* c = ctx_.controls; c && c->cmbInput) c->cmbInput->setCurrentIndex(index);
      save(kInputOption, in);
    }
  }
  // Covers a first device chosen after a start with the defaults, when reportStartUp made no
  // watch. An existing watch is kept.
  if (!watch_ && (!audio::chosenOutputDevice().empty() || !audio::chosenInputDevice().empty())) {
    watch_ = std::make_unique<audio::DeviceWatch>();
    if (watch_->running()) watchTick_.start();
  }
}

void AudioDeviceChoice::checkDevices() {
  // The devices are listed again only after the watch has reported a change, so a quiet second
  // costs little.
  if (!watch_ || !watch_->takeChange()) return;
  const audio::DeviceChoices now = audio::listDeviceChoices();
  const std::string out = audio::chosenOutputDevice();
  if (!out.empty() && !has(now.outputs, out)) {
    // The server has moved the stream to its default already; it stays there.
    audio::chooseOutputDevice("");
    // The default is chosen before the message, so a tick that arrives while the box is open does
    // not find the same missing name and warn twice.
    warn(QStringLiteral("Il dispositivo di uscita \"%1\" non c'è più: il suono continua sul "
                        "dispositivo predefinito.")
             .arg(q(out)));
  }
  const std::string in = audio::chosenInputDevice();
  if (!in.empty() && !has(now.inputs, in)) {
    // The output is read again here because the step above may just have reset it.
    audio::preferDevices(audio::chosenOutputDevice(), "");
    warn(QStringLiteral("Il dispositivo di ingresso \"%1\" non c'è più: si registra dal "
                        "dispositivo predefinito, e quanto registrato finora resta.")
             .arg(q(in)));
  }
}

// A failed write is only reported; the device already in use stays in use.
void AudioDeviceChoice::save(const QString& key, const std::string& id) {
  QString why;
  if (!OptionsFile(ctx_.folder.path).setText(key, q(id), &why))
    warn(QStringLiteral("La scelta vale fino alla chiusura ma non è stata salvata: %1").arg(why));
}

void AudioDeviceChoice::warn(const QString& text) {
  std::fprintf(stderr, "quorvel: %s\n", qPrintable(text));
  ctx_.dialogs.msgBox(text, ui::MsgButtons::Ok, ui::MsgIcon::Exclamation, kCaption);
}

}  // namespace quorvel
