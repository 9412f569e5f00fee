/*
 * Turns what is known about an audio song's tags into nested JSON objects. One overload packs
 * facts that were already read, the other first reads them from a path and then calls it.
 */
#include "tags/tag_json.h"

#include "tags/sylt_lyrics.h"

namespace quorvel::tags {

QJsonObject audioTagJson(const Mp3Info& info, bool hasSylt) {
  QJsonObject id3v1{{"present", info.HasID3v1},
                    {"title", info.Title},
                    {"artist", info.Artist},
                    {"album", info.Album},
                    {"year", info.Year},
                    {"comment", info.Comment},
                    {"genreNumber", int(info.GenreNumber)}};
  QJsonObject lyrics3{
      {"present", info.HasLyrics3}, {"read", info.Lyrics3Read}, {"text", info.Lyrics3Text}};
  // These facts are sent as text with the blanks at both ends cut off; the ID3v1 and Lyrics3 texts
  // above go out unchanged.
  QJsonObject mp3{
      {"bitrate", info.Bitrate.trimmed()},           {"channelMode", info.ChannelMode.trimmed()},
      {"sampleRate", info.SampleRate.trimmed()},     {"layer", info.Layer.trimmed()},
      {"version", info.Version.trimmed()},           {"duration", info.Duration.trimmed()},
      {"crcProtected", info.CrcProtected.trimmed()}, {"emphasis", info.Emphasis.trimmed()},
      {"fileSize", info.FileSize.trimmed()}};
  return QJsonObject{{"id3v1", id3v1}, {"lyrics3", lyrics3}, {"hasSylt", hasSylt}, {"mp3", mp3}};
}

QJsonObject audioTagJson(const QString& path, const LyricEncoding& lyrics) {
  // A file that cannot be tested gives nullopt, which is reported as false here.
  return audioTagJson(mMP3::ReadMp3Info(path, lyrics), sylt::SyltContr(path).value_or(false));
}

}  // namespace quorvel::tags
