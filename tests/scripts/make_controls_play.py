#!/usr/bin/env python3
# Makes play_s_stage_keys.lumen/.expect (keyboard) or play_s_stage_pad.lumen/.expect (gamepad):
# drives the headless game through its standard input (seed 7, as the script tests run) with
# nothing but focus moves and presses: from the logo to the menu, the "S" set, its first stage,
# then the stage's stored best line, press by press, until the end-of-play card.
# The focus is steered by the state's "focus" and "focusCell"; only the moves and presses, and
# the checkpoint states, go into the script.
#   tests/scripts/make_controls_play.py BUILD/lumen /tmp/some-empty-folder keys|pad
import json, os, subprocess, sys
LUMEN, DATA, MODE = sys.argv[1], sys.argv[2], sys.argv[3]
KEYS = {'Left': 'key Left', 'Right': 'key Right', 'Up': 'key Up', 'Down': 'key Down', 'press': 'key Return'}
PAD = {'Left': 'pad dpleft', 'Right': 'pad dpright', 'Up': 'pad dpup', 'Down': 'pad dpdown', 'press': 'pad a'}
ACT = KEYS if MODE == 'keys' else PAD
NAME = 'play_s_stage_' + MODE
HERE = os.path.dirname(os.path.abspath(__file__))
p = subprocess.Popen([LUMEN, '--headless', '--seed', '7', '--data-dir', DATA, '--script', '-'],
                     stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True, bufsize=1)
script, expect = [], []
def send(c, record=True):
    if record: script.append(c)
    p.stdin.write(c + '\n'); p.stdin.flush()
def state():
    send('state', record=False)
    while True:
        l = p.stdout.readline()
        if not l: sys.exit('the game ended early')
        if l.startswith('{'): return json.loads(l)
def checkpoint(keys):
    s = state()
    script.append('state')
    expect.append(json.dumps({k: s.get(k) for k in keys}))
    return s
def act(a):
    send(ACT[a])
    return state()
def steer(target, order):
    s = state()
    for _ in range(40):
        if s.get('focus') == target: return
        s = act(order[0] if s.get('focus') is None else order[_ % len(order)])
    sys.exit('cannot reach ' + target + ', focus stays on ' + str(s.get('focus')))

script.append('# Made by make_controls_play.py: a whole "S" stage played with ' +
              ('the keyboard' if MODE == 'keys' else 'a simulated controller') + ' alone.')
send('wait 2.1')
checkpoint(['PanStart', 'focus'])
steer('GameStartClick', ['Down'])
act('press'); send('wait 0.5')
checkpoint(['PanMenu', 'PanStart'])
steer('GamePlay1Click', ['Down', 'Up', 'Up'])
act('press'); send('wait 0.5')
checkpoint(['G_MenuLevel', 'G_GameMode', 'PanList'])
steer('List000000', ['Up', 'Left'])
act('press'); send('wait 0.5')
checkpoint(['G_MenuLevel', 'G_CurrStage', 'PanPlay', 'popups'])

# The stored best line of the stage (tools/stagegen/solutions): each press by its cell.
def stored_line():
    path = os.path.join(HERE, '..', '..', 'tools', 'stagegen', 'solutions', 'BeadListData_S.txt')
    for l in open(path):
        f = l.split()
        if f and f[0] == '0':
            return [tuple(int(v) for v in m.split(',')) for m in l.split(':', 1)[1].split()]
    sys.exit('no stored line for stage 1')

for target in stored_line():
    s = state()
    if s.get('popups'): break
    for _ in range(400):
        fc = s.get('focusCell')
        if fc is None:
            s = act('Up'); continue
        if tuple(fc) == target: break
        c, r = fc
        step = 'Right' if c < target[0] else 'Left' if c > target[0] else 'Up' if r < target[1] else 'Down'
        s = act(step)
        if s.get('focusCell') == fc:  # nothing that way: come round another way
            s = act('Up' if step in ('Left', 'Right') else 'Right')
    else:
        sys.exit('cannot steer to ' + str(target) + ': focus ' + str(s.get('focusCell')))
    act('press'); send('wait 0.5')
send('wait 1.2')
checkpoint(['G_MenuLevel', 'popups', 'G_PopUpFlag1', 'SprPlayEndMessage', 'SprPlayEndNext'])
send('quit')
p.stdin.close(); p.wait()
open(os.path.join(HERE, NAME + '.lumen'), 'w').write('\n'.join(script) + '\n')
open(os.path.join(HERE, NAME + '.expect'), 'w').write('\n'.join(expect) + '\n')
print(NAME, len(script), 'lines')
