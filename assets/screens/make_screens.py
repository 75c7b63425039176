#!/usr/bin/env python3
"""Writes the screen prefabs of this folder. Edit here, run, commit both.

Layout is in canvas units of the 640 x 1136 reference screen. The HUD keeps
to the top band so that the middle of the play area stays free.
"""
import json
import os

HERE = os.path.dirname(os.path.abspath(__file__))

# Palette: warm paper, ink blue, leaf green, sun gold.
PAPER = "#FFFBF2"
INK = "#33415C"
INK_SOFT = "#8A93A6"
GREEN = "#5DBB63"
GOLD = "#FFC233"
PINK = "#F27C99"
CHIP = "#FFFFFFD9"
DIM = "#1B223380"
SLOT = "#E3DED3"
STAR = "screens/art/star.png"
STAR_SLOT = "screens/art/star_slot.png"


def rect(x=0, y=0, w=100, h=100, ax=0.5, ay=0.5, px=0.5, py=0.5):
    return {"anchorMin": [ax, ay], "anchorMax": [ax, ay], "pivot": [px, py],
            "anchoredPosition": [x, y], "sizeDelta": [w, h]}


FILL = {"anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]}


def obj(name, r=None, comps=None, children=None, active=True):
    o = {"name": name}
    if not active:
        o["active"] = False
    if r is not None:
        o["rect"] = r
    if comps:
        o["components"] = comps
    if children:
        o["children"] = children
    return o


def image(color, raycast=True, sprite=None):
    c = {"type": "Image", "color": color}
    if not raycast:
        c["raycastTarget"] = False
    if sprite:
        c["sprite"] = sprite
    return c


def text(s, size, color=INK, align="MiddleCenter"):
    return {"type": "Text", "text": s, "fontSize": size, "color": color, "alignment": align,
            "horizontalOverflow": "Overflow", "raycastTarget": False}


def label(name, s, size, color=INK, r=None, align="MiddleCenter", active=True):
    return obj(name, r if r is not None else FILL, [text(s, size, color, align)], active=active)


def button(name, path, r, color, glyph=None, glyph_size=40, glyph_color=INK, children=None, active=True):
    kids = []
    if glyph is not None:
        kids.append(label("icon", glyph, glyph_size, glyph_color))
    kids += children or []
    return obj(name, r, [image(color), {"type": "Button", "targetGraphic": path,
                                        "colors": {"pressedColor": "#D9D9D9", "fadeDuration": 0.05}}],
               kids, active)


def toggle(name, path, r, glyph_on, glyph_off, active=True):
    # The check graphic shows while on; the plain icon below it while off.
    return obj(name, r, [image(CHIP), {"type": "Toggle", "targetGraphic": path, "graphic": path + "/on"}], [
        obj("off", FILL, [image("#00000000", False)], [label("icon", glyph_off, 38)]),
        obj("on", FILL, [image(CHIP, False)], [label("icon", glyph_on, 38, INK_SOFT)]),
    ], active)


def star(name, r, active=True, sprite=STAR):
    return obj(name, r, [image("#FFFFFF", False, sprite)], None, active)


def overlay(name, panel_h, children, active=False):
    return obj(name, FILL, [image(DIM)], [
        obj("panel", rect(0, 0, 540, panel_h), [image(PAPER)], children)], active)


def write(rel, data):
    path = os.path.join(HERE, rel)
    with open(path, "w", encoding="utf-8") as f:
        json.dump(data, f, ensure_ascii=False, indent=1)
        f.write("\n")


def game_view():
    V = "UIGameView"
    hud = [
        button("btnHome", "HUD/btnHome", rect(56, -56, 80, 80, 0, 1), CHIP, "⌂", 44),
        button("btnRetry1", "HUD/btnRetry1", rect(148, -56, 80, 80, 0, 1), CHIP, "↻", 42),
        label("txtLevelName1", "Level 1", 34, INK, rect(-25, -56, 200, 44, 0.5, 1)),
        # Ink bar: track, fill from the left, threshold ticks at the ends of the two markers.
        obj("inkBar", rect(-30, -122, 280, 26, 0.5, 1), [image("#00000000", False)], [
            obj("processBg3", rect(0, 0, 280, 26, 0, 0.5, 0, 0.5), [image("#E6E1D6", False)]),
            obj("processFg", rect(0, 0, 280, 28.5, 0, 0.5, 0, 0.5), [image("#B7DB85", False)]),
            obj("processBg1", rect(0, 0, 104, 26, 0, 0.5, 0, 0.5), [image("#00000000", False)],
                [obj("tick", rect(0, 0, 3, 34, 1, 0.5, 1, 0.5), [image(INK_SOFT, False)])]),
            obj("processBg2", rect(0, 0, 182, 26, 0, 0.5, 0, 0.5), [image("#00000000", False)],
                [obj("tick", rect(0, 0, 3, 34, 1, 0.5, 1, 0.5), [image(INK_SOFT, False)])]),
            label("txtPenValue", "100%", 18, INK, rect(0, 0, 80, 26)),
        ]),
        obj("gamestarSlots", rect(180, -122, 110, 36, 0.5, 1), None, [
            star("0", rect(-34, 0, 34, 34), sprite=STAR_SLOT), star("1", rect(0, 0, 34, 34), sprite=STAR_SLOT),
            star("2", rect(34, 0, 34, 34), sprite=STAR_SLOT)]),
        obj("gamestars", rect(180, -122, 110, 36, 0.5, 1), None, [
            star("0", rect(-34, 0, 34, 34)), star("1", rect(0, 0, 34, 34)), star("2", rect(34, 0, 34, 34))]),
        obj("coins", rect(-178, -56, 120, 56, 1, 1), [image(CHIP, False)], [
            label("coin", "●", 30, GOLD, rect(22, 0, 30, 40, 0, 0.5)),
            label("txtMoneyCount", "0", 28, INK, rect(12, 0, 80, 40, 0.5, 0.5)),
        ]),
        obj("txtFlowerCount", rect(84, -122, 80, 36, 0, 1), [text("0/1", 28, PINK, "MiddleLeft")],
            [label("icon", "✿", 30, PINK, rect(-22, 0, 36, 36, 0, 0.5))]),
        button("btnSetting", "HUD/btnSetting", rect(-56, -56, 80, 80, 1, 1), CHIP, None, children=[
            obj("SetOff", FILL, [image("#00000000", False)], [label("g", "⚙", 44, INK)]),
            obj("SetOn", FILL, [image("#00000000", False)], [label("g", "✕", 38, INK)], False)]),
        toggle("btnShake", "HUD/btnShake", rect(-56, -150, 72, 72, 1, 1), "≈", "≋", active=False),
        toggle("btnMute", "HUD/btnMute", rect(-56, -232, 72, 72, 1, 1), "♪", "♪", active=False),
        button("btnFeel", "HUD/btnFeel", rect(-56, -314, 72, 72, 1, 1), CHIP, "✥", 36, active=False),
    ]
    # The mute toggle: on = muted, shown by a struck-through note.
    mute = next(o for o in hud if o["name"] == "btnMute")
    mute["children"][1]["children"].append(label("cross", "╲", 44, PINK))

    # A win star (its first image is the star itself) over an empty slot, and the copy that flies onto it.
    places = [(-130, 10, 110), (0, 34, 140), (130, 10, 110)]
    slots = [star("s%d" % i, rect(x, y, size, size), sprite=STAR_SLOT) for i, (x, y, size) in enumerate(places)]
    star_slots = []
    for i, (x, y, size) in enumerate(places):
        star_slots.append(obj(str(i), rect(x, y, size, size), [image("#FFFFFF", False, STAR)], [
            obj("fly", FILL, [image("#FFFFFF", False, STAR),
                              {"type": "Animator", "controller": "screens/anims/star_fly.controller",
                               "updateMode": "UnscaledTime", "enabled": False},
                              {"type": "IPhoneVibrate"}], active=False)]))
    win = overlay("winview", 700, [
        label("title", "Level complete!", 30, INK_SOFT, rect(0, -48, 480, 40, 0.5, 1)),
        label("txtLevelName", "Level 1", 52, INK, rect(0, -104, 480, 64, 0.5, 1)),
        obj("slots", rect(0, 120, 460, 160), None, slots),
        obj("stars", rect(0, 120, 460, 160), None, star_slots),
        obj("totals", rect(0, -10, 460, 48), None, [
            label("starIcon", "★", 34, GOLD, rect(-150, 0, 40, 40)),
            label("txtTotalStar", "0/0", 30, INK, rect(-70, 0, 120, 40)),
            label("scoreLabel", "Score", 26, INK_SOFT, rect(60, 0, 90, 40)),
            label("score", "0", 34, INK, rect(150, 0, 90, 40)),
        ]),
        button("btnAds", "winview/panel/btnAds", rect(0, -100, 380, 88), GREEN, None, children=[
            label("play", "▶", 30, "#FFFFFF", rect(-140, 0, 40, 40)),
            label("watch", "Watch for", 26, "#FFFFFF", rect(-50, 0, 140, 40)),
            obj("coinImage", rect(60, 0, 0, 0), [image("#FFFFFF", False)], [label("g", "●", 34, GOLD, rect(0, 0, 40, 40))], False),
            obj("ideaImage", rect(60, 0, 0, 0), [image("#FFFFFF", False)], [label("g", "✦", 34, "#FFF3B0", rect(0, 0, 40, 40))], False),
            obj("wheelImage", rect(60, 0, 0, 0), [image("#FFFFFF", False)], [label("g", "✺", 36, "#FFF3B0", rect(0, 0, 40, 40))], False),
            obj("adImage", rect(60, 0, 48, 48), [image("#FFFFFF", False)], active=False),
            label("adCoin", "200", 32, "#FFFFFF", rect(124, 0, 80, 40)),
            obj("coinText", rect(124, -28, 0, 0), [image("#FFFFFF", False)], [label("t", "coins", 16, "#FFFFFF", rect(0, 0, 80, 20))], False),
            obj("ideaText", rect(124, -28, 0, 0), [image("#FFFFFF", False)], [label("t", "ideas", 16, "#FFFFFF", rect(0, 0, 80, 20))], False),
        ]),
        button("btnBack", "winview/panel/btnBack", rect(-215, -236, 96, 96), "#EFEAE0", "☰", 44),
        button("btnRetry", "winview/panel/btnRetry", rect(-85, -236, 96, 96), "#EFEAE0", "↻", 46),
        button("btnOK", "winview/panel/btnOK", rect(85, -236, 200, 96), GREEN, None, children=[
            label("t", "Next ▶", 36, "#FFFFFF")]),
    ])
    offer = overlay("winviewAD", 560, [
        label("title", "Get all three stars!", 36, INK, rect(0, -60, 480, 48, 0.5, 1)),
        obj("slots", rect(0, 70, 420, 140), None, [
            star("s0", rect(-120, 0, 110, 110), sprite=STAR_SLOT), star("s1", rect(0, 18, 130, 130), sprite=STAR_SLOT),
            star("s2", rect(120, 0, 110, 110), sprite=STAR_SLOT)]),
        obj("adStars", rect(0, 70, 420, 140), None, [
            star("0", rect(-120, 0, 110, 110)), star("1", rect(0, 18, 130, 130)), star("2", rect(120, 0, 110, 110))]),
        button("collect", "winviewAD/panel/collect", rect(0, -110, 380, 92), GREEN, None, children=[
            obj("collectIcon", rect(-130, 0, 56, 56), [image("#00000000", False)], [label("g", "▶", 34, "#FFFFFF")]),
            label("t", "Watch a video", 30, "#FFFFFF", rect(30, 0, 260, 40)),
        ]),
        button("skip", "winviewAD/panel/skip", rect(0, -210, 220, 60), "#F1ECE2", None, children=[
            label("t", "No, thanks", 26, INK_SOFT)]),
    ])
    nick = overlay("nickNamePanel", 520, [
        label("title", "Pick a nickname", 36, INK, rect(0, -60, 480, 48, 0.5, 1)),
        obj("editorName", rect(-40, 40, 340, 72), [image("#F1ECE2"), {"type": "InputField",
                                                   "textComponent": "nickNamePanel/panel/editorName/Text",
                                                   "placeholder": "nickNamePanel/panel/editorName/Placeholder",
                                                   "characterLimit": 16}], [
            label("Placeholder", "Your name", 28, INK_SOFT),
            label("Text", "", 30, INK)]),
        button("randomNameBtn", "nickNamePanel/panel/randomNameBtn", rect(180, 40, 72, 72), "#F1ECE2", "⚄", 44),
        label("errorText", "Please type a shorter name", 22, PINK, rect(0, -18, 440, 30), active=False),
        button("nickOKBtn", "nickNamePanel/panel/nickOKBtn", rect(0, -100, 300, 84), GREEN, None, children=[
            label("t", "OK", 34, "#FFFFFF")]),
        button("notNowBtn", "nickNamePanel/panel/notNowBtn", rect(0, -190, 220, 56), "#F1ECE2", None, children=[
            label("t", "Not now", 26, INK_SOFT)]),
    ])
    challenge = overlay("unlockChallengePanel", 460, [
        label("title", "Challenges unlocked!", 36, INK, rect(0, -70, 480, 48, 0.5, 1)),
        label("body", "Basketball and ice puzzles\nare waiting for you.", 26, INK_SOFT, rect(0, 30, 460, 90)),
        button("goPlayChallenge", "unlockChallengePanel/panel/goPlayChallenge", rect(0, -90, 300, 84), GREEN,
               None, children=[label("t", "Play", 34, "#FFFFFF")]),
        button("closeBtn", "unlockChallengePanel/panel/closeBtn", rect(-40, -40, 64, 64, 1, 1, 0.5, 0.5),
               "#F1ECE2", "✕", 34, INK_SOFT),
    ])

    root = obj(V, FILL, [
        {"type": "Canvas", "sortingOrder": 10},
        {"type": "UIGameView",
         "txtLevelName1": "HUD/txtLevelName1", "txtMoneyCount": "HUD/coins/txtMoneyCount",
         "txtFlowerCount": "HUD/txtFlowerCount", "btnRetry1": "HUD/btnRetry1", "btnHome": "HUD/btnHome",
         "btnSetting": "HUD/btnSetting", "SetOn": "HUD/btnSetting/SetOn", "SetOff": "HUD/btnSetting/SetOff",
         "btnShake": "HUD/btnShake", "btnMute": "HUD/btnMute", "muteImage": "HUD/btnMute/off",
         "btnFeel": "HUD/btnFeel",
         "processBg3": "HUD/inkBar/processBg3", "processBg1": "HUD/inkBar/processBg1",
         "processBg2": "HUD/inkBar/processBg2", "processFg": "HUD/inkBar/processFg",
         "txtPenValue": "HUD/inkBar/txtPenValue",
         "gamestars": ["HUD/gamestars/0", "HUD/gamestars/1", "HUD/gamestars/2"],
         "winview": "winview", "txtLevelName": "winview/panel/txtLevelName",
         "stars": ["winview/panel/stars/0", "winview/panel/stars/1", "winview/panel/stars/2"],
         "starsbg": ["winview/panel/stars/0/fly", "winview/panel/stars/1/fly", "winview/panel/stars/2/fly"],
         "txtTotalStar": "winview/panel/totals/txtTotalStar", "score": "winview/panel/totals/score",
         "btnBack": "winview/panel/btnBack", "btnOK": "winview/panel/btnOK", "btnRetry": "winview/panel/btnRetry",
         "winviewAD": "winviewAD",
         "adStars": ["winviewAD/panel/adStars/0", "winviewAD/panel/adStars/1", "winviewAD/panel/adStars/2"],
         "collect": "winviewAD/panel/collect", "collectIcon": "winviewAD/panel/collect/collectIcon",
         "skip": "winviewAD/panel/skip",
         "btnAds": "winview/panel/btnAds", "coinImage": "winview/panel/btnAds/coinImage",
         "ideaImage": "winview/panel/btnAds/ideaImage", "adImage": "winview/panel/btnAds/adImage",
         "wheelImage": "winview/panel/btnAds/wheelImage", "coinText": "winview/panel/btnAds/coinText",
         "ideaText": "winview/panel/btnAds/ideaText", "adCoin": "winview/panel/btnAds/adCoin",
         "nickNamePanel": "nickNamePanel", "editorName": "nickNamePanel/panel/editorName",
         "nickOKBtn": "nickNamePanel/panel/nickOKBtn", "notNowBtn": "nickNamePanel/panel/notNowBtn",
         "randomNameBtn": "nickNamePanel/panel/randomNameBtn", "errorText": "nickNamePanel/panel/errorText",
         "unlockChallengePanel": "unlockChallengePanel", "closeBtn": "unlockChallengePanel/panel/closeBtn",
         "goPlayChallenge": "unlockChallengePanel/panel/goPlayChallenge"},
    ], [obj("HUD", FILL, None, hud), win, offer, nick, challenge])
    return root


def black():
    return obj("UIBlack", FILL, [
        {"type": "Canvas", "sortingOrder": 100},
        image("#101522"),
        {"type": "Animator", "controller": "screens/anims/black.controller", "updateMode": "UnscaledTime"},
        {"type": "UIBlack"},
    ], active=False)


def push():
    return obj("UIPush", FILL, [{"type": "Canvas", "sortingOrder": 20},
                                {"type": "UIPush", "CloseCate": "panel/CloseCate", "Buy": "panel/Buy"}], [
        obj("panel", rect(0, 0, 480, 360), [image(PAPER)], [
            button("Buy", "panel/Buy", rect(0, -60, 260, 80), GREEN, None, children=[label("t", "Get", 32, "#FFFFFF")]),
            button("CloseCate", "panel/CloseCate", rect(-40, -40, 64, 64, 1, 1), "#F1ECE2", "✕", 34, INK_SOFT)])],
        active=False)


def ui_root():
    return obj("UI", None, [{"type": "UIMgr", "gameView": "UIGameView", "black": "UIBlack", "push": "UIPush"}], [
        {"prefab": "screens/UIGameView.prefab", "name": "UIGameView"},
        {"prefab": "screens/UIPush.prefab", "name": "UIPush"},
        {"prefab": "screens/UIBlack.prefab", "name": "UIBlack"},
    ])


def anims():
    black_clip = {"length": 0.6, "curves": [
        {"type": "Image", "property": "color.a", "interp": "smooth",
         "keys": [[0, 0], [0.25, 1], [0.35, 1], [0.6, 0]]},
        {"type": "Image", "property": "raycastTarget", "interp": "step", "keys": [[0, 1]]}],
        "events": [{"time": 0.3, "function": "OnBlack"}, {"time": 0.6, "function": "OnComlpete"}]}
    write("anims/black.anim", black_clip)
    write("anims/black.controller", {"layers": [{"states": [{"name": "Cover", "clip": "screens/anims/black.anim"}]}]})
    fly = {"length": 0.45, "curves": [
        {"type": "Transform", "property": "localScale.x", "interp": "smooth", "keys": [[0, 2.4], [0.3, 0.9], [0.45, 1]]},
        {"type": "Transform", "property": "localScale.y", "interp": "smooth", "keys": [[0, 2.4], [0.3, 0.9], [0.45, 1]]},
        {"type": "Transform", "property": "localEulerAngles.z", "interp": "smooth", "keys": [[0, -40], [0.3, 0]]}],
        # The star lands in its slot: its jingle and a buzz.
        "events": [{"time": 0.3, "function": "Vibrate"}]}
    write("anims/star_fly.anim", fly)
    write("anims/star_fly.controller", {"layers": [{"states": [{"name": "Fly", "clip": "screens/anims/star_fly.anim"}]}]})


if __name__ == "__main__":
    anims()
    write("UIGameView.prefab", game_view())
    write("UIBlack.prefab", black())
    write("UIPush.prefab", push())
    write("UI.prefab", ui_root())
