<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_GB" sourcelanguage="it_IT">
<context>
    <name>Quorvel</name>
    <message>
        <source>BASS.DLL does not exists</source>
        <translation>The audio library BASS.DLL is missing</translation>
    </message>
    <message>
        <source>BASS_FX.DLL does not exists!</source>
        <translation>The audio effects library BASS_FX.DLL is missing!</translation>
    </message>
    <message>
        <source>An incorrect version of BASS.DLL was loaded</source>
        <translation>The wrong version of the audio library (BASS.DLL) was loaded</translation>
    </message>
    <message>
        <source>An incorrect version of BASS_FX.DLL was loaded (2.4 is required)</source>
        <translation>The wrong version of the audio effects library (BASS_FX.DLL) was loaded (2.4 is needed)</translation>
    </message>
    <message>
        <source>BASS Error Code: </source>
        <translation>Audio error code: </translation>
    </message>
    <message>
        <source>BASS_FX Error Code: </source>
        <translation>Audio effects error code: </translation>
    </message>
    <message>
        <source>Error</source>
        <translation>Error</translation>
    </message>
    <message>
        <source>Can&apos;t initialize device</source>
        <translation>The sound output cannot be opened</translation>
    </message>
    <message>
        <source>Can&apos;t play the file</source>
        <translation>This song cannot be played</translation>
    </message>
    <message>
        <source>Exit ?</source>
        <translation>Quit Quorvel?</translation>
    </message>
    <message>
        <source>Done!</source>
        <translation>Done!</translation>
    </message>
    <message>
        <source>ONLY Mid/Kar and Mp3 </source>
        <translation>Lyrics can be printed only for MIDI, KAR and MP3 songs</translation>
    </message>
    <message>
        <source>No Lyrics </source>
        <translation>This song has no lyrics</translation>
    </message>
    <message>
        <source>NO LYRICS ! </source>
        <translation>No lyrics to print!</translation>
    </message>
    <message>
        <source>Print ?</source>
        <translation>Print the lyrics?</translation>
    </message>
    <message>
        <source>Abort Print Job</source>
        <translation>Printing cancelled</translation>
    </message>
    <message>
        <source>sub: TypeItX5</source>
        <translation>while drawing the lyrics</translation>
    </message>
    <message>
        <source>PREMI STOP</source>
        <translation>PRESS STOP first</translation>
    </message>
    <message>
        <source>File non Valido, PREMI STOP</source>
        <translation>This file cannot be played. PRESS STOP</translation>
    </message>
    <message>
        <source>This ID3 Tag is Unsyncronized.  This application is not equipped to read this kind of ID3 Tag.</source>
        <translation>This song&apos;s ID3 tag is unsynchronised. Quorvel cannot read this kind of ID3 tag.</translation>
    </message>
    <message>
        <source>Inserire Titolo!</source>
        <translation>Enter a title!</translation>
    </message>
    <message>
        <source> KPX Multitrack  Maker</source>
        <translation>KPX Multitrack Maker</translation>
    </message>
    <message>
        <source>KPX CREATO CON SUCCESSO!</source>
        <translation>KPX PACKAGE CREATED!</translation>
    </message>
    <message>
        <source>KPX Creato!</source>
        <translation>KPX created!</translation>
    </message>
    <message>
        <source>Select something first</source>
        <translation>Select something first</translation>
    </message>
    <message>
        <source>Folder to extract to...</source>
        <translation>Folder to extract to...</translation>
    </message>
    <message>
        <source>Files to extract (* and ? are allowed)</source>
        <translation>Files to extract (* and ? are allowed)</translation>
    </message>
    <message>
        <source>La Registrazione non è possibile con i file KPX </source>
        <translation>Recording is not possible with a KPX package</translation>
    </message>
    <message>
        <source>Operazione non possibile con EXPLORER Attivo </source>
        <translation>Not possible while the playlist is open</translation>
    </message>
    <message>
        <source>Recorder</source>
        <translation>Recorder</translation>
    </message>
    <message>
        <source>RECORDER</source>
        <translation>RECORDER</translation>
    </message>
    <message>
        <source>Crea KPX(SI)  Crea Wave(NO) </source>
        <translation>Make a KPX package (Yes) or a WAV file (No)?</translation>
    </message>
    <message>
        <source>Registrazione Annullata</source>
        <translation>Recording cancelled</translation>
    </message>
    <message>
        <source>Funzione Disponibile solo per XP Confermi ?</source>
        <translation>Only available on Windows XP. Go on?</translation>
    </message>
    <message>
        <source>REGISTRAZIONE</source>
        <translation>RECORDING</translation>
    </message>
    <message>
        <source>Can&apos;t RECORDING</source>
        <translation>The recording cannot start</translation>
    </message>
    <message>
        <source>Fatto!</source>
        <translation>Done!</translation>
    </message>
    <message>
        <source>Only Stereo </source>
        <translation>Only for stereo songs</translation>
    </message>
    <message>
        <source>Can&apos;t start recording</source>
        <translation>The recording cannot start</translation>
    </message>
    <message>
        <source>error code: </source>
        <translation>error code: </translation>
    </message>
    <message>
        <source>Quorvel Multitrack Recorder</source>
        <translation>Quorvel Multitrack Recorder</translation>
    </message>
    <message>
        <source>Quorvel Soft Synth</source>
        <translation>Quorvel Soft Synth</translation>
    </message>
    <message>
        <source>BASS.DLL</source>
        <translation>BASS.DLL</translation>
    </message>
    <message>
        <source>BASS_FX.DLL</source>
        <translation>BASS_FX.DLL</translation>
    </message>
    <message>
        <source>Printer</source>
        <translation>Printer</translation>
    </message>
    <message>
        <source>Load File</source>
        <translation>Load a Song</translation>
    </message>
    <message>
        <source>Save WAVE File As</source>
        <translation>Save WAV File As</translation>
    </message>
    <message>
        <source>Save KPX File</source>
        <translation>Save KPX Package</translation>
    </message>
    <message>
        <source>Select zip file</source>
        <translation>Select a ZIP File</translation>
    </message>
    <message>
        <source>Select file to add to archive</source>
        <translation>Select a File to Add to the Archive</translation>
    </message>
    <message>
        <source>Files (mid/midi/kar/mp3/KPX/wav)|*.mid;*.midi;*.kar;*.mp3;*.KPX;*.wav</source>
        <translation>Songs (mid/midi/kar/mp3/KPX/wav)|*.mid;*.midi;*.kar;*.mp3;*.KPX;*.wav</translation>
    </message>
    <message>
        <source>Files (mid/midi/kar/mp3/KPX/wav/cdg/zip)|*.mid;*.midi;*.kar;*.mp3;*.KPX;*.wav;*.cdg;*.zip</source>
        <translation>Songs (mid/midi/kar/mp3/KPX/wav/cdg/zip)|*.mid;*.midi;*.kar;*.mp3;*.KPX;*.wav;*.cdg;*.zip</translation>
    </message>
    <message>
        <source>File Wave (*.wav)|*.wav</source>
        <translation>WAV files (*.wav)|*.wav</translation>
    </message>
    <message>
        <source>File KPX (*.KPX)|*.KPX</source>
        <translation>KPX packages (*.KPX)|*.KPX</translation>
    </message>
    <message>
        <source>ZIP files (*.zip)|*.zip|All fiels (*.*)|*.*</source>
        <translation>ZIP files (*.zip)|*.zip|All files (*.*)|*.*</translation>
    </message>
    <message>
        <source>All fiels (*.*)|*.*</source>
        <translation>All files (*.*)|*.*</translation>
    </message>
    <message>
        <source>Quorvel</source>
        <translation>Quorvel</translation>
    </message>
    <message>
        <source>Crea KPX File</source>
        <translation>Make a KPX Package</translation>
    </message>
    <message>
        <source>Level</source>
        <translation>Level</translation>
    </message>
    <message>
        <source>Karaoke</source>
        <translation>Karaoke</translation>
    </message>
    <message>
        <source>0</source>
        <translation>0</translation>
    </message>
    <message>
        <source>0%</source>
        <translation>0%</translation>
    </message>
    <message>
        <source>00</source>
        <translation>00</translation>
    </message>
    <message>
        <source>:</source>
        <translation>:</translation>
    </message>
    <message>
        <source>5</source>
        <translation>5</translation>
    </message>
    <message>
        <source>Bpm: </source>
        <translation>BPM: </translation>
    </message>
    <message>
        <source>On</source>
        <translation>On</translation>
    </message>
    <message>
        <source>Off</source>
        <translation>Off</translation>
    </message>
    <message>
        <source>EQ/OFF</source>
        <translation>EQ OFF</translation>
    </message>
    <message>
        <source>EQ/ON</source>
        <translation>EQ ON</translation>
    </message>
    <message>
        <source>Pos: </source>
        <translation>Position: </translation>
    </message>
    <message>
        <source>Record On</source>
        <translation>Recording armed</translation>
    </message>
    <message>
        <source> Press Play</source>
        <translation> Press Play to start</translation>
    </message>
    <message>
        <source>MIDIFILE</source>
        <translation>MIDI SONG</translation>
    </message>
    <message>
        <source>AUDIO FILE</source>
        <translation>AUDIO SONG</translation>
    </message>
    <message>
        <source>KPX  FILE</source>
        <translation>KPX PACKAGE</translation>
    </message>
    <message>
        <source>==============================</source>
        <translation>==============================</translation>
    </message>
    <message>
        <source>Fa#</source>
        <translation>F#</translation>
    </message>
    <message>
        <source>Mibm</source>
        <translation>Ebm</translation>
    </message>
    <message>
        <source>Reb</source>
        <translation>Db</translation>
    </message>
    <message>
        <source>Sibm</source>
        <translation>Bbm</translation>
    </message>
    <message>
        <source>Lab</source>
        <translation>Ab</translation>
    </message>
    <message>
        <source>Fam</source>
        <translation>Fm</translation>
    </message>
    <message>
        <source>Mib</source>
        <translation>Eb</translation>
    </message>
    <message>
        <source>Dom</source>
        <translation>Cm</translation>
    </message>
    <message>
        <source>Sib</source>
        <translation>Bb</translation>
    </message>
    <message>
        <source>Solm</source>
        <translation>Gm</translation>
    </message>
    <message>
        <source>Fa</source>
        <translation>F</translation>
    </message>
    <message>
        <source>Rem</source>
        <translation>Dm</translation>
    </message>
    <message>
        <source>Do</source>
        <translation>C</translation>
    </message>
    <message>
        <source>Lam</source>
        <translation>Am</translation>
    </message>
    <message>
        <source>Sol</source>
        <translation>G</translation>
    </message>
    <message>
        <source>Mim</source>
        <translation>Em</translation>
    </message>
    <message>
        <source>Re</source>
        <translation>D</translation>
    </message>
    <message>
        <source>Sim</source>
        <translation>Bm</translation>
    </message>
    <message>
        <source>La</source>
        <translation>A</translation>
    </message>
    <message>
        <source>Fa#m</source>
        <translation>F#m</translation>
    </message>
    <message>
        <source>Mi</source>
        <translation>E</translation>
    </message>
    <message>
        <source>Rebm</source>
        <translation>Dbm</translation>
    </message>
    <message>
        <source>Si</source>
        <translation>B</translation>
    </message>
    <message>
        <source>Labm</source>
        <translation>Abm</translation>
    </message>
    <message>
        <source>LOAD FILE</source>
        <translation>LOAD SONG</translation>
    </message>
    <message>
        <source>Load Midi/Mp3/KPX</source>
        <translation>Load a MIDI, MP3 or KPX song (Ctrl+O)</translation>
    </message>
    <message>
        <source>Playlist</source>
        <translation>Playlist</translation>
    </message>
    <message>
        <source>Midi</source>
        <translation>MIDI</translation>
    </message>
    <message>
        <source>Midi</source>
        <comment>Cmd_play</comment>
        <translation>Play the MIDI song (Space)</translation>
    </message>
    <message>
        <source>Midi</source>
        <comment>Cmd_Stop</comment>
        <translation>Stop the MIDI song (Esc)</translation>
    </message>
    <message>
        <source>Audio</source>
        <translation>Audio</translation>
    </message>
    <message>
        <source>Audio</source>
        <comment>CmdPlw</comment>
        <translation>Play the song (Space)</translation>
    </message>
    <message>
        <source>Audio</source>
        <comment>CmdStw</comment>
        <translation>Stop the song (Esc)</translation>
    </message>
    <message>
        <source>Pause</source>
        <comment>CmdPause</comment>
        <translation>Pause and go on (Space)</translation>
    </message>
    <message>
        <source>LOAD FILE</source>
        <comment>mnuKeyOpen</comment>
        <translation>&amp;Load Song...	Ctrl+O</translation>
    </message>
    <message>
        <source>Print Lyrics</source>
        <comment>mnuKeyPrint</comment>
        <translation>&amp;Print Lyrics...	Ctrl+P</translation>
    </message>
    <message>
        <source>MicroLevel On</source>
        <translation>Microphone level</translation>
    </message>
    <message>
        <source>SAVE MODIFY</source>
        <translation>SAVE SETTINGS</translation>
    </message>
    <message>
        <source>Save Modify</source>
        <translation>Save this song&apos;s settings</translation>
    </message>
    <message>
        <source>MixDown</source>
        <translation>Mix the package down to a WAV file</translation>
    </message>
    <message>
        <source>Print Lyrics</source>
        <translation>Print Lyrics</translation>
    </message>
    <message>
        <source>Print Lyrics</source>
        <comment>CmdPrint</comment>
        <translation>Print the lyrics (Ctrl+P)</translation>
    </message>
    <message>
        <source>Full Screen</source>
        <translation>Words window on a screen of its own (F11)</translation>
    </message>
    <message>
        <source>FullScreen</source>
        <translation>Words Window</translation>
    </message>
    <message>
        <source>Karaoke words window - double click for full screen mode</source>
        <translation>Karaoke words window - double-click for full screen</translation>
    </message>
    <message>
        <source>EqEffects  On/Off</source>
        <translation>Voice equaliser on/off</translation>
    </message>
    <message>
        <source>Reset</source>
        <translation>Reset</translation>
    </message>
    <message>
        <source>Reset Eq</source>
        <translation>Reset the equaliser</translation>
    </message>
    <message>
        <source>Equaliz</source>
        <translation>Equaliser</translation>
    </message>
    <message>
        <source>Start</source>
        <translation>Start</translation>
    </message>
    <message>
        <source>Save Digital Recorder</source>
        <translation>Save Digital Recorder</translation>
    </message>
    <message>
        <source>Save Digital Recorder</source>
        <comment>Start_Dig</comment>
        <translation>Start the digital recorder</translation>
    </message>
    <message>
        <source>Save Digital Recorder</source>
        <comment>Save_Digit</comment>
        <translation>Save the digital recorder&apos;s take</translation>
    </message>
    <message>
        <source>Stop</source>
        <translation>Stop</translation>
    </message>
    <message>
        <source>Stop Digital Recorder</source>
        <translation>Stop the digital recorder</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>Digital Recorder</source>
        <translation>Digital Recorder</translation>
    </message>
    <message>
        <source>Input Control</source>
        <translation>Input mixer</translation>
    </message>
    <message>
        <source>Output Control</source>
        <translation>Output mixer</translation>
    </message>
    <message>
        <source>StopRecorder</source>
        <translation>Stop the recorder</translation>
    </message>
    <message>
        <source>Record Level</source>
        <translation>Recording level</translation>
    </message>
    <message>
        <source>Pitch</source>
        <translation>Key</translation>
    </message>
    <message>
        <source>Tempo</source>
        <translation>Tempo</translation>
    </message>
    <message>
        <source>Pitch Midi</source>
        <translation>MIDI key (click to reset)</translation>
    </message>
    <message>
        <source>Tempo Midi</source>
        <translation>MIDI tempo (click to reset)</translation>
    </message>
    <message>
        <source>TempoMidi</source>
        <translation>MIDI tempo</translation>
    </message>
    <message>
        <source>MidiPitch</source>
        <translation>MIDI key</translation>
    </message>
    <message>
        <source>MIDI</source>
        <translation>MIDI</translation>
    </message>
    <message>
        <source>MASTER</source>
        <translation>MASTER</translation>
    </message>
    <message>
        <source>Channel Mute</source>
        <translation>Mute the melody channel</translation>
    </message>
    <message>
        <source>Music Track</source>
        <translation>Music Track</translation>
    </message>
    <message>
        <source>VOICE</source>
        <translation>VOICE</translation>
    </message>
    <message>
        <source>Pitch Multitrack</source>
        <translation>Package key</translation>
    </message>
    <message>
        <source>Tempo KPX</source>
        <translation>Package tempo</translation>
    </message>
    <message>
        <source>AUDIO</source>
        <translation>AUDIO</translation>
    </message>
    <message>
        <source>MusicCompress</source>
        <translation>Compressor</translation>
    </message>
    <message>
        <source>Cmp</source>
        <translation>Cmp</translation>
    </message>
    <message>
        <source>Compressor On/Off</source>
        <translation>Music compressor on/off</translation>
    </message>
    <message>
        <source>Music Compr</source>
        <translation>Music Compr</translation>
    </message>
    <message>
        <source>Compressor  Level</source>
        <translation>Compressor level</translation>
    </message>
    <message>
        <source>Rev</source>
        <translation>Rev</translation>
    </message>
    <message>
        <source>Reverb On/Off</source>
        <translation>Voice reverb on/off</translation>
    </message>
    <message>
        <source>Voice Reverb</source>
        <translation>Voice Reverb</translation>
    </message>
    <message>
        <source>40  100   200   1.5k  3k    4k    5k    8k</source>
        <translation>40  100   200   1.5k  3k    4k    5k    8k</translation>
    </message>
    <message>
        <source> Vocal Remove</source>
        <translation> Vocal Remover</translation>
    </message>
    <message>
        <source>Amplitude</source>
        <translation>Amplitude</translation>
    </message>
    <message>
        <source>Compr</source>
        <translation>Compr</translation>
    </message>
    <message>
        <source>BassBoost</source>
        <translation>Bass Boost</translation>
    </message>
    <message>
        <source>BassBooster</source>
        <translation>Bass booster</translation>
    </message>
    <message>
        <source>Gain Audio</source>
        <translation>Audio Gain</translation>
    </message>
    <message>
        <source>BPM by period of seconds:</source>
        <translation>BPM by period of seconds:</translation>
    </message>
    <message>
        <source>&amp;File</source>
        <translation>&amp;File</translation>
    </message>
    <message>
        <source>&amp;DigitalRecorder</source>
        <translation>&amp;Digital Recorder</translation>
    </message>
    <message>
        <source>E&amp;xit</source>
        <translation>&amp;Quit</translation>
    </message>
    <message>
        <source>Opzioni</source>
        <translation>Options</translation>
    </message>
    <message>
        <source>Salva Configurazione</source>
        <translation>Save Settings</translation>
    </message>
    <message>
        <source>Configura Scheda Audio</source>
        <translation>Sound Devices...</translation>
    </message>
    <message>
        <source>Convert</source>
        <translation>Convert</translation>
    </message>
    <message>
        <source>Wav to Mp3</source>
        <translation>WAV to MP3</translation>
    </message>
    <message>
        <source>Titolo</source>
        <translation>Title</translation>
    </message>
    <message>
        <source>Interprete</source>
        <translation>Performer</translation>
    </message>
    <message>
        <source>Autori</source>
        <translation>Authors</translation>
    </message>
    <message>
        <source>Editore</source>
        <translation>Publisher</translation>
    </message>
    <message>
        <source>Tonalità</source>
        <translation>Key</translation>
    </message>
    <message>
        <source>SalvaTag</source>
        <translation>Save Facts</translation>
    </message>
    <message>
        <source>CreaKPX</source>
        <translation>Make KPX</translation>
    </message>
    <message>
        <source>Password:</source>
        <translation>Password:</translation>
    </message>
    <message>
        <source>Preserve path info</source>
        <translation>Preserve path info</translation>
    </message>
    <message>
        <source>Nome Brano</source>
        <translation>Song Name</translation>
    </message>
    <message>
        <source>...</source>
        <translation>...</translation>
    </message>
    <message>
        <source>&amp;Refresh</source>
        <translation>&amp;Refresh</translation>
    </message>
    <message>
        <source>ZIP content:</source>
        <translation>ZIP content:</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>Date</source>
        <translation>Date</translation>
    </message>
    <message>
        <source>Size</source>
        <translation>Size</translation>
    </message>
    <message>
        <source>Compressed</source>
        <translation>Compressed</translation>
    </message>
    <message>
        <source>Comment</source>
        <translation>Comment</translation>
    </message>
    <message>
        <source>&amp;Extract selected file(s)...</source>
        <translation>&amp;Extract selected file(s)...</translation>
    </message>
    <message>
        <source>Remove selected file...</source>
        <translation>Remove selected file...</translation>
    </message>
    <message>
        <source>Wildcards extract</source>
        <translation>Wildcards extract</translation>
    </message>
    <message>
        <source>File(s) to add to archive (* and ? are allowed) :</source>
        <translation>File(s) to add to the archive (* and ? are allowed):</translation>
    </message>
    <message>
        <source>TITOLO</source>
        <translation>TITLE</translation>
    </message>
    <message>
        <source>Invalid Format</source>
        <translation>Invalid format</translation>
    </message>
    <message>
        <source>Lame engine not initialised</source>
        <translation>The MP3 encoder is not ready</translation>
    </message>
    <message>
        <source>Invalid Format Parameters</source>
        <translation>Invalid format parameters</translation>
    </message>
    <message>
        <source>Out of LAME handles</source>
        <translation>The MP3 encoder has no more streams</translation>
    </message>
    <message>
        <source>LAME handle is invalid</source>
        <translation>The MP3 encoder stream is not valid</translation>
    </message>
    <message>
        <source>Buffer is too small</source>
        <translation>The buffer is too small</translation>
    </message>
    <message>
        <source>Unable to allocate output buffer for writing</source>
        <translation>No memory for the output buffer</translation>
    </message>
    <message>
        <source>Unable to open file for writing</source>
        <translation>The file cannot be opened for writing</translation>
    </message>
    <message>
        <source>Cannot write more data than is available in the buffer</source>
        <translation>Cannot write more data than the buffer holds</translation>
    </message>
    <message>
        <source>File not open for writing</source>
        <translation>The file is not open for writing</translation>
    </message>
    <message>
        <source>Failed to write buffer to file</source>
        <translation>The buffer could not be written to the file</translation>
    </message>
    <message>
        <source>Only stereo 16 bit wave files supported.</source>
        <translation>Only 16-bit stereo WAV files can be used.</translation>
    </message>
    <message>
        <source>Unable to open file.</source>
        <translation>The file cannot be opened.</translation>
    </message>
    <message>
        <source>Not a Wave file.</source>
        <translation>Not a WAV file.</translation>
    </message>
    <message>
        <source>Unable to retrieve format chunk</source>
        <translation>The WAV file has no format chunk</translation>
    </message>
    <message>
        <source>Error reading format</source>
        <translation>The WAV format cannot be read</translation>
    </message>
    <message>
        <source>No Wave File Open</source>
        <translation>No WAV file is open</translation>
    </message>
    <message>
        <source>Insufficient memory</source>
        <translation>Not enough memory</translation>
    </message>
    <message>
        <source>Position out of range</source>
        <translation>Position out of range</translation>
    </message>
    <message>
        <source>Cannot change buffer size whilst a file is open.</source>
        <translation>The buffer size cannot change while a file is open.</translation>
    </message>
    <message>
        <source>Title</source>
        <translation>Title</translation>
    </message>
    <message>
        <source>Artist</source>
        <translation>Artist</translation>
    </message>
    <message>
        <source>BPM</source>
        <translation>BPM</translation>
    </message>
    <message>
        <source>Key</source>
        <translation>Key</translation>
    </message>
    <message>
        <source>Melody</source>
        <translation>Melody</translation>
    </message>
    <message>
        <source>KPX</source>
        <translation>KPX</translation>
    </message>
    <message>
        <source>MIX</source>
        <translation>MIX</translation>
    </message>
    <message>
        <source>EQ</source>
        <translation>EQ</translation>
    </message>
    <message>
        <source>FX</source>
        <translation>FX</translation>
    </message>
    <message>
        <source>&amp;Recent songs</source>
        <translation>&amp;Recent Songs</translation>
    </message>
    <message>
        <source>Lyrics encoding</source>
        <translation>Lyrics Encoding</translation>
    </message>
    <message>
        <source>ISO 8859</source>
        <translation>ISO 8859</translation>
    </message>
    <message>
        <source>More</source>
        <translation>More</translation>
    </message>
    <message>
        <source>Language</source>
        <translation>Language</translation>
    </message>
    <message>
        <source>Original</source>
        <translation>Original (as written)</translation>
    </message>
    <message>
        <source>English</source>
        <translation>English</translation>
    </message>
    <message>
        <source>Normalise loudness</source>
        <translation>Normalise Loudness</translation>
    </message>
    <message>
        <source>Schermo Finestra Karaoke</source>
        <translation>Words Window Screen</translation>
    </message>
    <message>
        <source>Automatico (il secondo schermo, se c&apos;è)</source>
        <translation>Automatic (the second screen, if there is one)</translation>
    </message>
    <message>
        <source>Schermo %1: %2 (%3 × %4)</source>
        <translation>Screen %1: %2 (%3 × %4)</translation>
    </message>
    <message>
        <source>Colori Testo</source>
        <translation>Lyrics Colours</translation>
    </message>
    <message>
        <source>Standard</source>
        <translation>Standard</translation>
    </message>
    <message>
        <source>Alto Contrasto</source>
        <translation>High Contrast</translation>
    </message>
    <message>
        <source>Correzione Latenza Registrazione...</source>
        <translation>Recording Latency Correction...</translation>
    </message>
    <message>
        <source>Uscita:</source>
        <translation>Output:</translation>
    </message>
    <message>
        <source>Ingresso:</source>
        <translation>Input:</translation>
    </message>
    <message>
        <source>Predefinito del sistema</source>
        <translation>System default</translation>
    </message>
    <message>
        <source>Dispositivi del server audio</source>
        <translation>Devices of the sound server</translation>
    </message>
    <message>
        <source>Dispositivi ALSA: la nuova uscita si usa dal prossimo avvio</source>
        <translation>ALSA devices: a new output is used from the next start</translation>
    </message>
    <message>
        <source>Chiusura della registrazione...</source>
        <translation>Finishing the recording...</translation>
    </message>
    <message>
        <source>Salvataggio del missaggio...</source>
        <translation>Saving the mix...</translation>
    </message>
    <message>
        <source>Creazione del pacchetto...</source>
        <translation>Making the package...</translation>
    </message>
    <message>
        <source>Missaggio...</source>
        <translation>Mixing...</translation>
    </message>
    <message>
        <source>La scelta vale fino alla chiusura ma non è stata salvata: %1</source>
        <translation>The choice holds until you quit, but it could not be saved: %1</translation>
    </message>
    <message>
        <source>Il dispositivo di uscita &quot;%1&quot; scelto in Configura Scheda Audio non c&apos;è: si usa quello predefinito.</source>
        <translation>The output device &quot;%1&quot; chosen in Sound Devices is not there: the default one is used.</translation>
    </message>
    <message>
        <source>Il dispositivo di ingresso &quot;%1&quot; scelto in Configura Scheda Audio non c&apos;è: si registra da quello predefinito.</source>
        <translation>The input device &quot;%1&quot; chosen in Sound Devices is not there: recording uses the default one.</translation>
    </message>
    <message>
        <source>Il dispositivo di uscita &quot;%1&quot; non c&apos;è più.</source>
        <translation>The output device &quot;%1&quot; is gone.</translation>
    </message>
    <message>
        <source>Il dispositivo di ingresso &quot;%1&quot; non c&apos;è più.</source>
        <translation>The input device &quot;%1&quot; is gone.</translation>
    </message>
    <message>
        <source>Il dispositivo di uscita &quot;%1&quot; non c&apos;è più: il suono continua sul dispositivo predefinito.</source>
        <translation>The output device &quot;%1&quot; is gone: the sound goes on on the default device.</translation>
    </message>
    <message>
        <source>Il dispositivo di ingresso &quot;%1&quot; non c&apos;è più: si registra dal dispositivo predefinito, e quanto registrato finora resta.</source>
        <translation>The input device &quot;%1&quot; is gone: recording goes on from the default device, and what was recorded so far is kept.</translation>
    </message>
    <message>
        <source>La registrazione non è stata salvata: %1</source>
        <translation>The recording was not saved: %1</translation>
    </message>
    <message>
        <source>Resta in %1; premi Save per riprovare.</source>
        <translation>It stays in %1; press Save to try again.</translation>
    </message>
    <message>
        <source>Ferma la canzone prima di misurare la latenza.</source>
        <translation>Stop the song before measuring the latency.</translation>
    </message>
    <message>
        <source>L&apos;ingresso di registrazione non si apre.</source>
        <translation>The recording input does not open.</translation>
    </message>
    <message>
        <source>L&apos;uscita audio non suona il click.</source>
        <translation>The sound output does not play the click.</translation>
    </message>
    <message>
        <source>Le schede audio non hanno detto quando il click è uscito ed entrato.</source>
        <translation>The sound devices did not tell when the click went out and came in.</translation>
    </message>
    <message>
        <source>La latenza non è stata misurata. %1</source>
        <translation>The latency was not measured. %1</translation>
    </message>
    <message>
        <source>La correzione resta %1 ms.</source>
        <translation>The correction stays %1 ms.</translation>
    </message>
    <message>
        <source>La correzione non è stata salvata: %1</source>
        <translation>The correction was not saved: %1</translation>
    </message>
    <message>
        <source>Valore non valido: un numero di millisecondi tra -1000 e 1000. La correzione resta %1 ms.</source>
        <translation>Not a valid value: a number of milliseconds from -1000 to 1000. The correction stays %1 ms.</translation>
    </message>
    <message>
        <source>Misurare la latenza di registrazione?</source>
        <translation>Measure the recording latency?</translation>
    </message>
    <message>
        <source>Il programma suona alcuni click e li registra dall&apos;ingresso scelto: avvicina il microfono all&apos;altoparlante (o collega l&apos;uscita all&apos;ingresso) e fai silenzio.</source>
        <translation>Quorvel plays a few clicks and records them from the chosen input: hold the microphone near the speaker (or connect the output to the input) and keep quiet.</translation>
    </message>
    <message>
        <source>Sì: misura. No: scrivi il valore a mano.</source>
        <translation>Yes: measure. No: type the value yourself.</translation>
    </message>
    <message>
        <source>La registrazione non è stata scritta per intero.</source>
        <translation>The recording was not written in full.</translation>
    </message>
    <message>
        <source>La registrazione non salvata (%1) è stata spostata in %2</source>
        <translation>The unsaved recording (%1) was moved to %2</translation>
    </message>
    <message>
        <source>I suoi file restano in TKKK e nella cartella del programma.</source>
        <translation>Its files stay in TKKK and in the program&apos;s folder.</translation>
    </message>
    <message>
        <source>La registrazione della voce ha raggiunto il limite di un file WAV (circa 3 ore e 22 minuti) e si è fermata.</source>
        <translation>The voice recording reached the size limit of a WAV file (about 3 hours 22 minutes) and stopped.</translation>
    </message>
    <message>
        <source>Memoria insufficiente: la registrazione della voce si è fermata.</source>
        <translation>Not enough memory: the voice recording stopped.</translation>
    </message>
    <message>
        <source>La voce registrata fin qui è conservata.</source>
        <translation>The voice recorded so far is kept.</translation>
    </message>
    <message>
        <source>La copia su disco della voce non viene più scritta: %1</source>
        <translation>The voice is no longer written to disk: %1</translation>
    </message>
    <message>
        <source>La voce resta in memoria; libera spazio prima di premere Stop.</source>
        <translation>The voice stays in memory; free some space before pressing Stop.</translation>
    </message>
    <message>
        <source>La base (BackingTrack.WAV) non può essere scritta: %1</source>
        <translation>The backing (BackingTrack.WAV) cannot be written: %1</translation>
    </message>
    <message>
        <source>La base registrata fin qui è conservata; la voce continua a essere registrata.</source>
        <translation>The backing recorded so far is kept; the voice goes on being recorded.</translation>
    </message>
    <message>
        <source>errore di scrittura</source>
        <translation>write error</translation>
    </message>
    <message>
        <source>Non è possibile scrivere %1: %2</source>
        <translation>%1 cannot be written: %2</translation>
    </message>
    <message>
        <source>La registrazione è ancora in memoria: libera spazio e premi OK per riprovare.</source>
        <translation>The recording is still in memory: free some space and press OK to try again.</translation>
    </message>
    <message>
        <source>Libera spazio e premi OK per rifare il missaggio.</source>
        <translation>Free some space and press OK to mix again.</translation>
    </message>
    <message>
        <source>%1 non c&apos;è: %2 non è stato creato.</source>
        <translation>%1 is not there: %2 was not made.</translation>
    </message>
    <message>
        <source>i file WAV della registrazione restano in TKKK.</source>
        <translation>the recording&apos;s WAV files stay in TKKK.</translation>
    </message>
    <message>
        <source>Nessuna traccia della registrazione è stata codificata: il pacchetto non può essere creato.</source>
        <translation>No track of the recording was encoded: the package cannot be made.</translation>
    </message>
    <message>
        <source>Il file non è stato salvato: %1</source>
        <translation>The file was not saved: %1</translation>
    </message>
    <message>
        <source>%1 resta nella cartella del programma.</source>
        <translation>%1 stays in the program&apos;s folder.</translation>
    </message>
    <message>
        <source>Fatto, ma il missaggio contiene solo la base: la voce (%1) manca.</source>
        <translation>Done, but the mix holds only the backing: the voice (%1) is missing.</translation>
    </message>
    <message>
        <source>Fatto, ma il missaggio contiene solo la voce: la base (%1) manca.</source>
        <translation>Done, but the mix holds only the voice: the backing (%1) is missing.</translation>
    </message>
    <message>
        <source>Non c&apos;è niente da missare: in TKKK mancano %1 e %2.</source>
        <translation>There is nothing to mix: %1 and %2 are missing from TKKK.</translation>
    </message>
</context>
</TS>
