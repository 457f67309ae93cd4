# Every sound of the game, synthesised with sox (repeatable mode, so noise and plucks come out the
# same on every run) and encoded to mono MP3 with lame.
import os
import shutil
import subprocess
import tempfile

RATE = 44100
SOX = ["sox", "-R", "-V1"]


def sox(*args):
    subprocess.run(SOX + [str(a) for a in args], check=True)


def tone(path, dur, *synth, fx=()):
    """A mono clip of `dur` seconds from one synth voice, followed by extra effects."""
    sox("-n", "-r", RATE, "-c", 1, "-b", 16, path, "synth", dur, *synth, *fx)


def mix(path, inputs, fx=()):
    if len(inputs) == 1:
        sox(inputs[0], path, *fx)
    else:
        sox("-m", *inputs, path, *fx)


def concat(path, inputs, fx=()):
    # sox concatenates its inputs when no combining option is given; chunks keep the arg list short
    sox(*inputs, path, *fx)


def encode(wav, mp3, kbps):
    subprocess.run(["lame", "--quiet", "-m", "m", "-b", str(kbps), "--noreplaygain", wav, mp3], check=True)


class Work:
    def __init__(self, tmp):
        self.tmp = tmp
        self.n = 0

    def f(self, tag="x"):
        self.n += 1
        return os.path.join(self.tmp, "%s_%04d.wav" % (tag, self.n))


# ---------------------------------------------------------------- effects

def fx_button(w):
    a, b, out = w.f(), w.f(), w.f()
    tone(a, 0.06, "sine", "1900-1100", fx=("fade", "q", 0.002, 0.06, 0.045, "gain", -5))
    tone(b, 0.015, "whitenoise", fx=("highpass", 2500, "fade", "q", 0, 0.015, 0.012, "gain", -14))
    mix(out, [a, b], fx=("pad", 0, 0.02))
    return out


def fx_jump(w):
    a, b, out = w.f(), w.f(), w.f()
    tone(a, 0.17, "sine", "380-1150", fx=("fade", "h", 0.004, 0.17, 0.09, "gain", -3))
    tone(b, 0.17, "square", "380-1150", fx=("lowpass", 3000, "fade", "h", 0.004, 0.17, 0.09, "gain", -20))
    mix(out, [a, b])
    return out


def fx_fail(w):
    a, b, c, out = w.f(), w.f(), w.f(), w.f()
    tone(a, 0.75, "triangle", "720-140", fx=("tremolo", 11, 60, "fade", "t", 0.01, 0.75, 0.3, "gain", -3))
    tone(b, 0.35, "sine", "140-60", fx=("fade", "q", 0.005, 0.35, 0.25, "gain", -2))
    tone(c, 0.12, "brownnoise", fx=("lowpass", 900, "fade", "q", 0, 0.12, 0.1, "gain", -6))
    mix(out, [a, b, c], fx=("norm", -2))
    return out


def fx_push(w):
    a, b, out = w.f(), w.f(), w.f()
    tone(a, 0.42, "sine", "170-700", fx=("tremolo", 18, 40, "fade", "h", 0.005, 0.42, 0.2, "gain", -3))
    tone(b, 0.42, "pinknoise", fx=("bandpass", 1200, "0.8q", "fade", "h", 0.05, 0.42, 0.3, "gain", -10))
    mix(out, [a, b], fx=("norm", -2))
    return out


def fx_dash(w):
    a, b, out = w.f(), w.f(), w.f()
    tone(a, 0.9, "pinknoise", fx=("highpass", 700, "fade", "h", 0.25, 0.9, 0.45, "gain", -4))
    tone(b, 0.9, "sawtooth", "180-1600", fx=("lowpass", 2500, "fade", "h", 0.1, 0.9, 0.4, "gain", -16))
    mix(out, [a, b], fx=("norm", -2))
    return out


def fx_coin(w):
    a, b, out = w.f(), w.f(), w.f()
    tone(a, 0.07, "square", 988, fx=("lowpass", 5000, "gain", -16, "fade", "q", 0.002, 0.07, 0.01))
    tone(b, 0.26, "square", 1319, fx=("lowpass", 5000, "gain", -16, "fade", "q", 0.002, 0.26, 0.2))
    concat(out, [a, b], fx=("norm", -3))
    return out


def fx_collision(w):
    a, b, out = w.f(), w.f(), w.f()
    tone(a, 0.05, "whitenoise", fx=("lowpass", 1800, "fade", "q", 0, 0.05, 0.045, "gain", -6))
    tone(b, 0.13, "sine", "190-80", fx=("fade", "q", 0.002, 0.13, 0.1, "gain", -2))
    mix(out, [a, b], fx=("norm", -3))
    return out


def fx_spikes(w, up):
    a, b, out = w.f(), w.f(), w.f()
    sweep = "500-1500" if up else "1500-450"
    tone(a, 0.3, "triangle", sweep, fx=("fade", "h", 0.01, 0.3, 0.15, "gain", -6))
    tone(b, 0.3, "whitenoise", fx=("highpass", 3500, "fade", "h", 0.02 if up else 0.0, 0.3, 0.2, "gain", -16))
    mix(out, [a, b], fx=("echo", 0.8, 0.6, 40, 0.3, "norm", -3))
    return out


def fx_shield(w):
    notes = [1047, 1319, 1568, 2093]
    parts = []
    for f in notes:
        p = w.f()
        tone(p, 0.075, "sine", f, fx=("fade", "q", 0.003, 0.075, 0.03))
        parts.append(p)
    last = w.f()
    tone(last, 0.3, "sine", 2093, fx=("tremolo", 9, 50, "fade", "q", 0.003, 0.3, 0.25))
    seq, out = w.f(), w.f()
    concat(seq, parts + [last])
    sox(seq, out, "echo", 0.8, 0.7, 60, 0.35, "norm", -3)
    return out


def fx_shield_hit(w):
    a, b, seq, out = w.f(), w.f(), w.f(), w.f()
    tone(a, 0.1, "sine", "900-260", fx=("fade", "q", 0.002, 0.1, 0.06))
    tone(b, 0.22, "sine", 1760, fx=("fade", "q", 0.002, 0.22, 0.18, "gain", -4))
    concat(seq, [a, b])
    sox(seq, out, "echo", 0.8, 0.6, 45, 0.3, "norm", -3)
    return out


def fx_vine(w):
    a, b, out = w.f(), w.f(), w.f()
    tone(a, 0.32, "brownnoise", fx=("bandpass", 1400, "1.2q", "tremolo", 26, 80, "fade", "h", 0.03, 0.32, 0.15,
                                    "gain", -2))
    tone(b, 0.32, "sawtooth", "110-150", fx=("lowpass", 800, "tremolo", 14, 70, "fade", "h", 0.02, 0.32, 0.2,
                                             "gain", -14))
    mix(out, [a, b], fx=("norm", -3))
    return out


EFFECTS = [
    ("button.mp3", fx_button),
    ("fail.mp3", fx_fail),
    ("jump.mp3", fx_jump),
    ("push.mp3", fx_push),
    ("chongci.mp3", fx_dash),
    ("coin.mp3", fx_coin),
    ("collision.mp3", fx_collision),
    ("shenchujianci.mp3", lambda w: fx_spikes(w, True)),
    ("shouhuijianci.mp3", lambda w: fx_spikes(w, False)),
    ("wudi.mp3", fx_shield),
    ("wudizhuangbi.mp3", fx_shield_hit),
    ("dynamic.mp3", fx_vine),
]

# ---------------------------------------------------------------- background music

BPM = 128
BEAT = 60.0 / BPM
NOTE = {"C": -9, "D": -7, "E": -5, "F": -4, "G": -2, "A": 0, "B": 2}


def freq(name):
    """'A4' -> 440 Hz; sharps as 'C#5'."""
    letter, rest = name[0], name[1:]
    semis = NOTE[letter]
    if rest.startswith("#"):
        semis += 1
        rest = rest[1:]
    octave = int(rest)
    return 440.0 * 2 ** ((semis + 12 * (octave - 4)) / 12.0)


# I - V - vi - IV, two bars each time through; the tune has an A part and a B part.
CHORDS = [("C", ["C4", "E4", "G4"]), ("G", ["B3", "D4", "G4"]), ("Am", ["C4", "E4", "A4"]), ("F", ["C4", "F4", "A4"])]
BASS = {"C": ("C2", "G2"), "G": ("G2", "D3"), "Am": ("A2", "E3"), "F": ("F2", "C3")}
# melody per chord, as (note or None, beats); each list fills 4 beats
TUNE_A = [
    [("E5", 1), ("G5", 0.5), ("E5", 0.5), ("C5", 1), ("D5", 1)],
    [("D5", 1), ("G5", 0.5), ("D5", 0.5), ("B4", 1), (None, 1)],
    [("C5", 0.5), ("E5", 0.5), ("A5", 1), ("G5", 0.5), ("E5", 0.5), ("C5", 1)],
    [("F5", 1), ("E5", 0.5), ("D5", 0.5), ("C5", 1.5), (None, 0.5)],
]
TUNE_B = [
    [("G5", 0.5), ("G5", 0.5), ("A5", 0.5), ("G5", 0.5), ("E5", 1), ("C5", 1)],
    [("B4", 0.5), ("D5", 0.5), ("G5", 1), ("F5", 0.5), ("D5", 0.5), ("B4", 1)],
    [("A4", 0.5), ("C5", 0.5), ("E5", 0.5), ("A5", 0.5), ("G5", 1), ("E5", 1)],
    [("F5", 0.5), ("A5", 0.5), ("G5", 0.5), ("F5", 0.5), ("E5", 1), ("D5", 1)],
]


class Notes:
    """Caches one wav per distinct (voice, pitch, length) so the song needs few sox runs."""

    def __init__(self, w):
        self.w = w
        self.cache = {}

    def get(self, voice, note, beats):
        key = (voice, note, round(beats, 4))
        if key in self.cache:
            return self.cache[key]
        dur = beats * BEAT
        p = self.w.f(voice)
        if note is None:
            sox("-n", "-r", RATE, "-c", 1, "-b", 16, p, "trim", 0, "%.6f" % dur)
        elif voice == "lead":
            tone(p, "%.6f" % dur, "triangle", "%.3f" % freq(note),
                 fx=("overdrive", 4, "lowpass", 3500, "fade", "h", 0.01, "%.6f" % dur, "%.6f" % min(0.12, dur * 0.5),
                     "gain", -12))
        elif voice == "chord":
            q = self.w.f("cq")
            parts = []
            for n in note.split("+"):
                t = self.w.f("cn")
                tone(t, "%.6f" % dur, "pluck", "%.3f" % freq(n), fx=("fade", "q", 0.002, "%.6f" % dur, "%.6f" % (dur * 0.6),
                                                                      "gain", -14))
                parts.append(t)
            mix(q, parts)
            p = q
        elif voice == "bass":
            tone(p, "%.6f" % dur, "pluck", "%.3f" % freq(note),
                 fx=("lowpass", 900, "fade", "q", 0.003, "%.6f" % dur, "%.6f" % (dur * 0.4), "gain", -3))
        elif voice == "kick":
            tone(p, "%.6f" % dur, "sine", "130-45", fx=("fade", "q", 0.001, "%.6f" % dur, "%.6f" % (dur * 0.8), "gain", -3))
        elif voice == "snare":
            a, b = self.w.f(), self.w.f()
            tone(a, "%.6f" % dur, "whitenoise", fx=("bandpass", 2500, "0.7q", "fade", "q", 0, "%.6f" % dur, "%.6f" % (dur * 0.85),
                                                   "gain", -10))
            tone(b, "%.6f" % dur, "sine", 190, fx=("fade", "q", 0, "%.6f" % dur, "%.6f" % (dur * 0.9), "gain", -14))
            mix(p, [a, b])
        elif voice == "hat":
            tone(p, "%.6f" % dur, "whitenoise", fx=("highpass", 7000, "fade", "q", 0, "%.6f" % dur, "%.6f" % (dur * 0.9),
                                                   "gain", -20))
        self.cache[key] = p
        return p


def song(w, path):
    n = Notes(w)
    tracks = {"lead": [], "chord": [], "bass": [], "drums": []}
    form = [None, TUNE_A, TUNE_B, TUNE_A]  # first pass: no lead, a soft intro
    for rep, tune in enumerate(form):
        for ci, (cname, triad) in enumerate(CHORDS):
            # lead
            if tune is None:
                tracks["lead"].append(n.get("lead", None, 4))
            else:
                for note, beats in tune[ci]:
                    tracks["lead"].append(n.get("lead", note, beats))
            # off-beat chord plucks: rest half a beat, chord half a beat
            for _ in range(4):
                tracks["chord"].append(n.get("chord", None, 0.5))
                tracks["chord"].append(n.get("chord", "+".join(triad), 0.5))
            root, fifth = BASS[cname]
            for b in (root, root, fifth, root):
                tracks["bass"].append(n.get("bass", b, 1))
            # drums: kick on 1 and 3, snare on 2 and 4, hats between (the intro keeps only the hats)
            for beat in range(4):
                if rep == 0:
                    tracks["drums"].append(n.get("drums", None, 0.5))
                else:
                    tracks["drums"].append(n.get("kick" if beat % 2 == 0 else "snare", "x", 0.5))
                tracks["drums"].append(n.get("hat", "x", 0.5))
    # every chord lasts one bar of 4 beats here: 16 bars in all
    mixed = []
    for name, parts in tracks.items():
        t = w.f("track_" + name)
        concat(t, parts)
        mixed.append(t)
    raw = w.f("song")
    mix(raw, mixed, fx=("norm", -3))
    sox(raw, path, "fade", "t", 0.01, "-0", 0.01)


def generate(out, effects=True, music=True):
    tmp = tempfile.mkdtemp(prefix="wh_sounds_")
    try:
        w = Work(tmp)
        if effects:
            for name, fn in EFFECTS:
                wav = fn(w)
                encode(wav, out.existing(name, "music"), 96)
        if music:
            wav = w.f("bj")
            song(w, wav)
            encode(wav, out.existing("bj.mp3", "music"), 64)
    finally:
        shutil.rmtree(tmp)
