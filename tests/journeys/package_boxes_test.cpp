// A package's Rev and Cmp boxes ticked by the singer before play: the play starts the audio
// library afresh, and the ticked boxes still act on the tracks it makes.
#include <QCheckBox>
#include <QFile>

#include "package_files.h"
#include "person_fixture.h"
#include "platform/audio/quorvel_audio.h"

namespace quorvel::testing {
namespace {

class PackageBoxes : public PersonFixture {
 protected:
  void SetUp() override { ASSERT_NO_FATAL_FAILURE(startPlayer(false)); }

  QByteArray wavBytes(const QString& name) {
    const QString w = songs.filePath(name);
    writeWav(w, 3.0);
    QFile f(w);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    return f.readAll();
  }
};

TEST_F(PackageBoxes, BoxesTickedBeforePlayActOnTheTracksThePlayMakes) {
  const QString package = songs.filePath("duet.KPX");
  ASSERT_TRUE(makePackage(
      package, {{"A backing.wav", wavBytes("a.wav")}, {"B voice.wav", wavBytes("b.wav")}}));
  loadWithScriptedDialog(package);
  ASSERT_TRUE(c().ChkRev->isVisible());
  person->click(c().ChkRev);
  person->click(c().Chkphaser);
  ASSERT_TRUE(c().ChkRev->isChecked());
  ASSERT_TRUE(c().Chkphaser->isChecked());

  person->click(c().CmdPlw);
  ASSERT_TRUE(Person::waitFor([&] { return c().CmdStw->isEnabled(); }, 5000));
  BASS_DX8_REVERB reverb{};
  EXPECT_TRUE(BASS_FXGetParameters(state().ReverbFx, &reverb))
      << "no reverb on the voice track of this play";
  BASS_BFX_COMPRESSOR2 compressor{};
  EXPECT_TRUE(BASS_FXGetParameters(state().CompressorFx, &compressor))
      << "no compressor on the mix of this play";
  person->click(c().CmdStw);
}

}  // namespace
}  // namespace quorvel::testing
