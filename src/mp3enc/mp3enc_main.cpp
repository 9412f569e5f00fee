// mp3enc: the small converter "Wav to Mp3" starts. A window that picks a 16-bit stereo
// WAV, encodes it with the recorder's encoder (256 kbit/s constant) beside it or under a
// chosen name, and shows the encoding's progress.
#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>

#include "record/wav_to_mp3.h"

namespace {

const QString kTitle = QStringLiteral("Wav to Mp3");

class Converter final : public QWidget {
 public:
  Converter() {
    setWindowTitle(kTitle);
    auto* layout = new QVBoxLayout(this);
    pick_ = new QPushButton(QStringLiteral("Scegli il file WAV..."), this);
    pick_->setObjectName(QStringLiteral("cmdPick"));
    status_ = new QLabel(QStringLiteral("Un file WAV stereo a 16 bit diventa un MP3 a 256 kbit/s."),
                         this);
    bar_ = new QProgressBar(this);
    bar_->setRange(0, 100);
    layout->addWidget(pick_);
    layout->addWidget(status_);
    layout->addWidget(bar_);
    connect(pick_, &QPushButton::clicked, this, [this] { choose(); });
    resize(420, 120);
  }

  void choose() {
    const QString wav =
        QFileDialog::getOpenFileName(this, kTitle, {}, QStringLiteral("File Wave (*.wav *.WAV)"));
    if (wav.isEmpty()) return;
    const QFileInfo in(wav);
    // The suggested name drops only the last suffix, so brano.live.wav is offered as
    // brano.live.mp3 in the WAV's own folder.
    const QString mp3 = QFileDialog::getSaveFileName(
        this, kTitle, in.dir().filePath(in.completeBaseName() + QStringLiteral(".mp3")),
        QStringLiteral("File Mp3 (*.mp3)"));
    if (!mp3.isEmpty()) convert(wav, mp3);
  }

  void convert(const QString& wav, const QString& mp3) {
    // The encoding runs inside this call on the UI thread, and its progress callback processes
    // window events. With the button still enabled, a click there would enter convert again while
    // encoder_ is in use.
    pick_->setEnabled(false);
    status_->setText(QStringLiteral("Codifica di %1...").arg(QFileInfo(wav).fileName()));
    bar_->setValue(0);
    auto progress = [this](int64_t done, int64_t total, bool&) {
      // Multiplying before dividing keeps the integer percentage: 50 of 200 gives 25, where 50 /
      // 200 would give 0. A total of 0 is skipped, as it would divide by zero.
      if (total > 0) bar_->setValue(int(done * 100 / total));
      QApplication::processEvents();
    };
    const auto error = quorvel::record::encodeWavToMp3(encoder_, wav, mp3, {}, progress,
                                                       quorvel::record::ExistingMp3::Replace);
    pick_->setEnabled(true);
    if (error) {
      status_->setText(QStringLiteral("Nessun MP3 scritto."));
      // The three texts go in through one arg call, which replaces their markers in a single pass;
      // chained calls would also replace a %3 that happened to stand inside the source or
      // description.
      QMessageBox::warning(this, kTitle,
                           QStringLiteral("Errore %1 (%2): %3%4")
                               .arg(error->Number)
                               .arg(error->Source, error->Description,
                                    error->Detail.isEmpty() ? QString()
                                                            : QStringLiteral(" (") + error->Detail +
                                                                  QStringLiteral(")")));
      return;
    }
    // The last callback may have left the bar short of 100, as the division rounds down.
    bar_->setValue(100);
    status_->setText(QStringLiteral("Fatto: %1").arg(mp3));
  }

 private:
  quorvel::record::cLameEncoder encoder_;
  QPushButton* pick_;
  QLabel* status_;
  QProgressBar* bar_;
};

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  // Declared after app, so the window is destroyed first, while the application object still
  // exists.
  Converter window;
  window.show();
  return app.exec();
}
