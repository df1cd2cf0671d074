"""MIDI files read and written by an independent library, for the MIDI file tests.

notes FILE   one line per note: file-track channel key velocity start end (ticks); notes
             of one track, channel and key end first in, first out
make DIR     writes a set of files of its own making into DIR and prints "name notes" per file
"""
import random
import sys

import mido


def notes(path):
    midi = mido.MidiFile(path)
    for index, track in enumerate(midi.tracks):
        now = 0
        sounding = {}
        for message in track:
            now += message.time
            if message.type not in ('note_on', 'note_off'):
                continue
            key = (message.channel, message.note)
            if message.type == 'note_on' and message.velocity > 0:
                sounding.setdefault(key, []).append((now, message.velocity))
            elif sounding.get(key):
                start, velocity = sounding[key].pop(0)
                print(index, message.channel, message.note, velocity, start, now)


def phrase(track, rng, count, channels, offs_as_note_on):
    made = 0
    for n in range(count):
        channel = rng.choice(channels)
        note = rng.randrange(20, 108)
        track.append(mido.Message('note_on', channel=channel, note=note,
                                  velocity=rng.randrange(1, 128), time=rng.randrange(0, 200)))
        if offs_as_note_on:
            off = mido.Message('note_on', channel=channel, note=note, velocity=0,
                               time=rng.randrange(1, 300))
        else:
            off = mido.Message('note_off', channel=channel, note=note, velocity=64,
                               time=rng.randrange(1, 300))
        track.append(off)
        if n % 7 == 0:
            track.append(mido.Message('control_change', channel=channel, control=7, value=100))
            track.append(mido.Message('pitchwheel', channel=channel, pitch=rng.randrange(-8192, 8191)))
        made += 1
    return made


def make(directory):
    rng = random.Random(26)
    files = []
    # Type 1 at 480 per quarter with a tempo map, three tracks of notes.
    midi = mido.MidiFile(type=1, ticks_per_beat=480)
    conductor = mido.MidiTrack()
    conductor.append(mido.MetaMessage('set_tempo', tempo=400000))
    conductor.append(mido.MetaMessage('time_signature', numerator=7, denominator=8))
    conductor.append(mido.MetaMessage('set_tempo', tempo=700000, time=5000))
    midi.tracks.append(conductor)
    total = 0
    for t in range(3):
        track = mido.MidiTrack()
        track.append(mido.MetaMessage('track_name', name='Part %d' % t))
        track.append(mido.Message('program_change', channel=t, program=t * 10))
        total += phrase(track, rng, 40 + t * 10, [t], False)
        midi.tracks.append(track)
    files.append(('type1_480.mid', midi, total))
    # Type 0 at 96 per quarter, channels mixed, note-offs as velocity 0.
    midi = mido.MidiFile(type=0, ticks_per_beat=96)
    track = mido.MidiTrack()
    track.append(mido.MetaMessage('key_signature', key='F#m'))
    track.append(mido.Message('sysex', data=[0x7E, 0x7F, 0x09, 0x01]))
    total = phrase(track, rng, 57, [0, 1, 9, 15], True)
    midi.tracks.append(track)
    files.append(('type0_96.mid', midi, total))
    # Type 1 at 1024 per quarter, one track, markers and exclusive messages.
    midi = mido.MidiFile(type=1, ticks_per_beat=1024)
    track = mido.MidiTrack()
    track.append(mido.Message('note_on', note=60, velocity=90))
    track.append(mido.MetaMessage('marker', text='A'))
    track.append(mido.Message('sysex', data=[0x41, 0x10, 0x42, 0x12], time=10))
    total = 1 + phrase(track, rng, 33, [2, 3], False)
    track.append(mido.Message('note_off', note=60, velocity=0, time=100))
    midi.tracks.append(track)
    files.append(('type1_1024.mid', midi, total))
    for name, midi, count in files:
        midi.save(directory + '/' + name)
        print(name, count)


if __name__ == '__main__':
    if sys.argv[1] == 'notes':
        notes(sys.argv[2])
    elif sys.argv[1] == 'make':
        make(sys.argv[2])
