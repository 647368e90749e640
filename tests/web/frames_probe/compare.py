#!/usr/bin/env python3
"""Test-only: compares the probe's browser frames (raw RGBA, bottom row
first) with the desktop's --frames PNGs of the same size: mean absolute
difference per channel (R, G, B) and the largest, per frame and per segment.
   compare.py BROWSER_DIR DESKTOP_DIR WIDTH HEIGHT FPS [PNG_OUT_DIR]"""
import glob, os, subprocess, sys

SEGMENT_ENDS = [2000, 11000, 16000, 23000, 25000, 33000, 37000, 40000, 44000, 48000,
                50000, 52000, 54000, 70000, 72000, 80000, 86000]

def segment_at(t):
    for i, end in enumerate(SEGMENT_ENDS):
        if t < end:
            return i + 1
    return len(SEGMENT_ENDS) + 1

def desktop_rgb(png):
    return subprocess.run(['convert', png, '-depth', '8', 'rgb:-'], check=True, capture_output=True).stdout

def compare(raw, rgb, w, h):
    sums = [0, 0, 0]
    top = 0
    for y in range(h):
        brow = raw[(h - 1 - y) * w * 4:(h - y) * w * 4]
        drow = rgb[y * w * 3:(y + 1) * w * 3]
        for x in range(w):
            for c in range(3):
                d = abs(brow[4 * x + c] - drow[3 * x + c])
                sums[c] += d
                if d > top:
                    top = d
    n = w * h
    return [s / n for s in sums], top

def main():
    bdir, ddir, w, h, fps = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4]), int(sys.argv[5])
    pngdir = sys.argv[6] if len(sys.argv) > 6 else None
    if pngdir:
        os.makedirs(pngdir, exist_ok=True)
    rows = []
    for raw_path in sorted(glob.glob(os.path.join(bdir, '*.rgba'))):
        name = os.path.basename(raw_path)[:-5]
        png = os.path.join(ddir, name + '.png')
        if not os.path.exists(png):
            print(f'{name}: no desktop frame'); continue
        raw = open(raw_path, 'rb').read()
        mean, top = compare(raw, desktop_rgb(png), w, h)
        if name.startswith('frame_'):
            t = int(name[6:]) * 1000 // fps
            seg = segment_at(t)
        else:
            t, seg = -1, 0
        rows.append((name, t, seg, mean, top))
        print(f'{name} t={t} seg={seg} mad R {mean[0]:.2f} G {mean[1]:.2f} B {mean[2]:.2f} max {top}', flush=True)
        if pngdir:
            subprocess.run(['convert', '-size', f'{w}x{h}', '-depth', '8', f'rgba:{raw_path}', '-flip',
                            '-alpha', 'off', os.path.join(pngdir, name + '.png')], check=True)
    print('\nsegment | frames | mean abs diff R / G / B (worst frame) | max')
    for seg in range(0, len(SEGMENT_ENDS) + 1):
        sel = [r for r in rows if r[2] == seg]
        if not sel:
            continue
        avg = [sum(r[3][c] for r in sel) / len(sel) for c in range(3)]
        worst = max(sel, key=lambda r: max(r[3]))
        top = max(r[4] for r in sel)
        label = 'loading' if seg == 0 else str(seg)
        print(f'{label} | {len(sel)} | {avg[0]:.2f} / {avg[1]:.2f} / {avg[2]:.2f} '
              f'({worst[0]}: {max(worst[3]):.2f}) | {top}')

main()
