#!/usr/bin/env python3
"""Writes the screen prefabs of this folder. Edit here, run, commit both.

Layout is in canvas units of the 640 x 1136 reference screen. The HUD keeps
to the top band so that the middle of the play area stays free. Art is the
UI kit of assets/ui (see its README); colours follow its palette.
"""
import json
import os

HERE = os.path.dirname(os.path.abspath(__file__))

INK = "#3A3F4B"
INK_SOFT = "#8A8F9C"
WHITE = "#FFFFFF"
GOLD = "#F2A93B"
PINK = "#EF6F78"
CREAM = "#FFF8EC"
DIM = "#232838A0"
LIGHT = "#F1E9DA"  # a quiet button on a panel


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


def canvas(order):
    # Scaled to keep the whole 640 x 1136 layout in view on any aspect.
    return {"type": "Canvas", "sortingOrder": order, "screenMatchMode": "Expand"}


def image(color=WHITE, raycast=True, sprite=None, sliced=False):
    c = {"type": "Image", "color": color}
    if sprite:
        c["sprite"] = sprite
        if sliced:
            c["imageType"] = "Sliced"
        else:
            c["preserveAspect"] = True
    if not raycast:
        c["raycastTarget"] = False
    return c


def text(s, size, color=INK, align="MiddleCenter", display=False):
    c = {"type": "Text", "text": s, "fontSize": size, "color": color, "alignment": align,
         "horizontalOverflow": "Overflow", "raycastTarget": False}
    if display:
        c["font"] = "Display"
    return c


def label(name, s, size, color=INK, r=None, align="MiddleCenter", active=True, display=False):
    return obj(name, r if r is not None else FILL, [text(s, size, color, align, display)], active=active)


def icon(name, sprite, r, color=WHITE, active=True):
    return obj(name, r, [image(color, False, "ui/icons/" + sprite)], active=active)


def pressable(path):
    return {"type": "Button", "targetGraphic": path, "colors": {"pressedColor": "#D0D0D0", "fadeDuration": 0.05}}


def round_button(name, path, r, sprite=None, glyph=None, color=WHITE, children=None, active=True):
    size = r["sizeDelta"][0]
    kids = []
    if sprite:
        kids.append(icon("icon", sprite, rect(0, 2, size * 0.66, size * 0.66)))
    if glyph:
        kids.append(label("icon", glyph, int(size * 0.45), WHITE, display=True))
    kids += children or []
    return obj(name, r, [image(color, True, "ui/button_round"), pressable(path)], kids, active)


def wide_button(name, path, r, caption, size=34, color=WHITE, caption_color=WHITE, children=None, x=0):
    kids = [label("t", caption, size, caption_color, rect(x, 3, r["sizeDelta"][0], r["sizeDelta"][1]), display=True)]
    kids += children or []
    return obj(name, r, [image(color, True, "ui/button", True), pressable(path)], kids)


def quiet_button(name, path, r, caption, size=26):
    return obj(name, r, [image(LIGHT, True, "ui/bar_bg", True), pressable(path)], [label("t", caption, size, INK_SOFT)])


def toggle(name, path, r, off_sprite, on_sprite, active=True):
    # The toggle fades only its check graphic, not what lies below it: the on icon is that graphic
    # itself, and the view turns the off icon off while the toggle is on (muteImage, shakeImage).
    size = r["sizeDelta"][0]
    ir = rect(0, 2, size * 0.66, size * 0.66)
    return obj(name, r, [image("#A9B4C6", True, "ui/button_round"),
                         {"type": "Toggle", "targetGraphic": path, "graphic": path + "/on"}], [
        icon("off", off_sprite, ir),
        icon("on", on_sprite, ir),
    ], active)


def star(name, r, grey=False, active=True):
    return obj(name, r, [image(WHITE, False, "ui/icons/star_grey" if grey else "ui/icons/star_full")], active=active)


def overlay(name, w, h, children, active=False):
    return obj(name, FILL, [image(DIM)], [
        obj("panel", rect(0, 0, w, h), [image(WHITE, True, "ui/panel", True)], children)], active)


def write(rel, data):
    path = os.path.join(HERE, rel)
    with open(path, "w", encoding="utf-8") as f:
        json.dump(data, f, ensure_ascii=False, indent=1)
        f.write("\n")


def hint_button():
    """The hint button in the bottom-left corner (over ground in most levels, above a banner), its three
    faces as a badge, and the warning finger."""
    H = "HUD/hint"

    # Badges sit on the button, so a disabled button greys them too: they keep to kit sprites.
    def badge(name, sprite, count=None, active=True):
        kids = [icon(sprite, sprite, rect(-22 if count else 0, 0, 32, 32))]
        if count:
            kids.append(label(count, "0", 20, INK, rect(14, 1, 44, 26), display=True))
        return obj(name, rect(32, -30, 80 if count else 56, 34), [image(WHITE, False, "ui/panel", True)], kids, active)

    btn = obj("btn", rect(0, 0, 88, 88), [image(WHITE, True, "ui/button_round"), pressable(H + "/btn")], [
        icon("hint", "hint", rect(0, 4, 58, 58)),
        badge("state2", "idea", "HintNum"),
        badge("state1", "video", active=False),
        badge("state3", "coin", "HintCoin", active=False),
    ])
    finger = icon("finger", "finger", rect(84, 0, 60, 60), active=False)
    # Until the coin shop exists, a press without ideas, video or coins says so and takes nothing.
    note = obj("noCharge", rect(30, 0, 250, 64, 1, 0.5, 0, 0.5), [image(WHITE, False, "ui/panel", True)],
               [label("t", "Not enough coins:\ncoin shop coming soon", 20, INK)], active=False)
    return obj("hint", rect(60, 170, 96, 96, 0, 0), [
        {"type": "HintMgr", "Hint": H + "/btn", "HintNum": H + "/btn/state2/HintNum",
         "HintCoin": H + "/btn/state3/HintCoin", "state1": H + "/btn/state1", "state2": H + "/btn/state2",
         "state3": H + "/btn/state3", "finger": H + "/finger", "icon": H + "/btn/hint", "noCharge": H + "/noCharge"},
    ], [btn, finger, note])


def game_view():
    hud = [
        round_button("btnHome", "HUD/btnHome", rect(58, -58, 84, 84, 0, 1), "home"),
        round_button("btnRetry1", "HUD/btnRetry1", rect(150, -58, 84, 84, 0, 1), "retry"),
        # A card under the level's name keeps it readable on every theme's picture.
        obj("levelNameCard", rect(-18, -50, 196, 54, 0.5, 1), [image(WHITE, False, "ui/panel", True)]),
        label("txtLevelName1", "Level 1", 34, INK, rect(-18, -50, 200, 44, 0.5, 1), display=True),
        # Ink bar: track, fill from the left, threshold ticks at the ends of the two markers. The percent
        # stands after the track, where no tick can fall on it, and before the stars.
        obj("inkBar", rect(-60, -114, 220, 30, 0.5, 1), None, [
            obj("processBg3", rect(0, 0, 220, 30, 0, 0.5, 0, 0.5), [image(WHITE, False, "ui/bar_bg", True)]),
            obj("processFg", rect(0, 0, 220, 32.5, 0, 0.5, 0, 0.5), [image("#B7DB85", False, "ui/bar_fill", True)]),
            obj("processBg1", rect(0, 0, 88, 30, 0, 0.5, 0, 0.5), None,
                [obj("tick", rect(0, 0, 4, 38, 1, 0.5, 1, 0.5), [image(INK, False)])]),
            obj("processBg2", rect(0, 0, 154, 30, 0, 0.5, 0, 0.5), None,
                [obj("tick", rect(0, 0, 4, 38, 1, 0.5, 1, 0.5), [image(INK, False)])]),
            obj("txtPenValue", rect(8, 1, 60, 26, 1, 0.5, 0, 0.5), [text("100%", 20, INK, "MiddleLeft", True)]),
        ]),
        obj("gamestarSlots", rect(186, -114, 120, 40, 0.5, 1), None, [
            star("0", rect(-38, 0, 38, 38), True), star("1", rect(0, 0, 38, 38), True),
            star("2", rect(38, 0, 38, 38), True)]),
        obj("gamestars", rect(186, -114, 120, 40, 0.5, 1), None, [
            star("0", rect(-38, 0, 38, 38)), star("1", rect(0, 0, 38, 38)), star("2", rect(38, 0, 38, 38))]),
        obj("coins", rect(-170, -58, 128, 58, 1, 1), [image(WHITE, False, "ui/panel", True)], [
            icon("coin", "coin", rect(26, 0, 40, 40, 0, 0.5)),
            label("txtMoneyCount", "0", 28, INK, rect(14, 2, 80, 40), display=True),
        ]),
        obj("txtFlowerCount", rect(90, -114, 76, 36, 0, 1), [text("0/1", 26, PINK, "MiddleLeft", True)],
            [label("icon", "✿", 30, PINK, rect(-20, 0, 36, 36, 0, 0.5))]),
        round_button("btnSetting", "HUD/btnSetting", rect(-58, -58, 84, 84, 1, 1), children=[
            icon("SetOff", "settings", rect(0, 2, 56, 56)),
            icon("SetOn", "close", rect(0, 2, 52, 52), active=False)]),
        toggle("btnShake", "HUD/btnShake", rect(-58, -152, 76, 76, 1, 1), "vibration_off", "vibration",
               active=False),
        toggle("btnMute", "HUD/btnMute", rect(-58, -236, 76, 76, 1, 1), "sound_on", "sound_off", active=False),
        round_button("btnFeel", "HUD/btnFeel", rect(-58, -320, 76, 76, 1, 1), glyph="✥", color="#A9B4C6",
                     active=False),
        hint_button(),
    ]
    places = [(-130, 6, 116), (0, 30, 146), (130, 6, 116)]
    slots = [star("s%d" % i, rect(x, y, size, size), True) for i, (x, y, size) in enumerate(places)]
    # A win star: its first image is the star, and a copy flies onto it.
    win_stars = [obj(str(i), rect(x, y, size, size), [image(WHITE, False, "ui/icons/star_full")], [
        obj("fly", FILL, [image(WHITE, False, "ui/icons/star_full"),
                          {"type": "Animator", "controller": "screens/anims/star_fly.controller",
                           "updateMode": "UnscaledTime", "enabled": False},
                          {"type": "IPhoneVibrate"}], active=False)])
        for i, (x, y, size) in enumerate(places)]
    reward = [
        icon("play", "video", rect(-132, 2, 52, 52)),
        label("watch", "Watch for", 26, WHITE, rect(-34, 3, 130, 40), display=True),
        obj("coinImage", rect(60, 2, 0, 0), [image()], [icon("g", "coin", rect(0, 0, 44, 44))], False),
        obj("ideaImage", rect(60, 2, 0, 0), [image()], [icon("g", "idea", rect(0, 0, 44, 44))], False),
        obj("wheelImage", rect(60, 2, 0, 0), [image()], [label("g", "✺", 38, WHITE, rect(0, 0, 44, 44))], False),
        obj("adImage", rect(60, 2, 48, 48), [image(WHITE, False)], active=False),
        label("adCoin", "200", 32, WHITE, rect(124, 8, 80, 40), display=True),
        obj("coinText", rect(124, -20, 0, 0), [image()], [label("t", "coins", 16, WHITE, rect(0, 0, 80, 20))], False),
        obj("ideaText", rect(124, -20, 0, 0), [image()], [label("t", "ideas", 16, WHITE, rect(0, 0, 80, 20))], False),
    ]
    win = overlay("winview", 540, 700, [
        label("title", "Level complete!", 28, INK_SOFT, rect(0, -50, 480, 40, 0.5, 1), display=True),
        label("txtLevelName", "Level 1", 54, INK, rect(0, -108, 480, 64, 0.5, 1), display=True),
        obj("slots", rect(0, 118, 460, 160), None, slots),
        obj("stars", rect(0, 118, 460, 160), None, win_stars),
        obj("totals", rect(0, -14, 460, 52), None, [
            icon("starIcon", "star_full", rect(-160, 0, 40, 40)),
            label("txtTotalStar", "0/0", 30, INK, rect(-86, 2, 110, 40), display=True),
            label("scoreLabel", "Score", 24, INK_SOFT, rect(56, 2, 90, 40), display=True),
            label("score", "0", 34, INK, rect(144, 2, 90, 40), display=True),
        ]),
        wide_button("btnAds", "winview/panel/btnAds", rect(0, -104, 380, 92), "", color="#F2A93B",
                    children=reward),
        # Menu, retry and next: 392 units with two gaps of 28, in the middle of the panel.
        round_button("btnBack", "winview/panel/btnBack", rect(-176, -238, 96, 96), glyph="☰", color="#A9B4C6"),
        round_button("btnRetry", "winview/panel/btnRetry", rect(-52, -238, 96, 96), "retry"),
        wide_button("btnOK", "winview/panel/btnOK", rect(124, -238, 200, 96), "Next", 36, x=-18,
                    children=[icon("play", "play", rect(56, 2, 44, 44))]),
    ])
    # The win panel stands on the theme's screen picture instead of the dimmed level.
    win["components"][0]["color"] = "#00000000"
    win["children"].insert(0, bg_picture())
    offer = overlay("winviewAD", 540, 580, [
        label("title", "Get all three stars!", 34, INK, rect(0, -64, 480, 48, 0.5, 1), display=True),
        obj("slots", rect(0, 76, 420, 150), None, [
            star("s0", rect(-124, 0, 116, 116), True), star("s1", rect(0, 20, 140, 140), True),
            star("s2", rect(124, 0, 116, 116), True)]),
        obj("adStars", rect(0, 76, 420, 150), None, [
            star("0", rect(-124, 0, 116, 116)), star("1", rect(0, 20, 140, 140)), star("2", rect(124, 0, 116, 116))]),
        wide_button("collect", "winviewAD/panel/collect", rect(0, -112, 380, 96), "Watch a video", 30, x=30,
                    children=[icon("collectIcon", "video", rect(-136, 2, 58, 58))]),
        quiet_button("skip", "winviewAD/panel/skip", rect(0, -214, 220, 60), "No, thanks"),
    ])
    nick = overlay("nickNamePanel", 540, 520, [
        label("title", "Pick a nickname", 34, INK, rect(0, -62, 480, 48, 0.5, 1), display=True),
        obj("editorName", rect(-44, 40, 336, 76), [image(WHITE, True, "ui/bar_bg", True), {
            "type": "InputField", "textComponent": "nickNamePanel/panel/editorName/Text",
            "placeholder": "nickNamePanel/panel/editorName/Placeholder", "characterLimit": 16}], [
            label("Placeholder", "Your name", 28, INK_SOFT),
            label("Text", "", 30, INK)]),
        round_button("randomNameBtn", "nickNamePanel/panel/randomNameBtn", rect(178, 40, 76, 76), glyph="⚄",
                     color="#A9B4C6"),
        label("errorText", "Type a name of 1 to 12 characters", 22, PINK, rect(0, -20, 440, 30), active=False),
        wide_button("nickOKBtn", "nickNamePanel/panel/nickOKBtn", rect(0, -104, 300, 88), "OK"),
        quiet_button("notNowBtn", "nickNamePanel/panel/notNowBtn", rect(0, -196, 220, 58), "Not now"),
    ])
    challenge = overlay("unlockChallengePanel", 540, 460, [
        label("title", "Challenges unlocked!", 34, INK, rect(0, -72, 480, 48, 0.5, 1), display=True),
        label("body", "Basketball and ice puzzles\nare waiting for you.", 26, INK_SOFT, rect(0, 30, 460, 90)),
        wide_button("goPlayChallenge", "unlockChallengePanel/panel/goPlayChallenge", rect(0, -96, 300, 88), "Play"),
        obj("closeBtn", rect(-44, -44, 64, 64, 1, 1), [image(WHITE, True, "ui/icons/close"),
                                                      pressable("unlockChallengePanel/panel/closeBtn")]),
    ])

    return obj("UIGameView", FILL, [
        canvas(10),
        {"type": "UIGameView",
         "txtLevelName1": "HUD/txtLevelName1", "txtMoneyCount": "HUD/coins/txtMoneyCount",
         "txtFlowerCount": "HUD/txtFlowerCount", "btnRetry1": "HUD/btnRetry1", "btnHome": "HUD/btnHome",
         "btnSetting": "HUD/btnSetting", "hintMgr": "HUD/hint", "SetOn": "HUD/btnSetting/SetOn", "SetOff": "HUD/btnSetting/SetOff",
         "btnShake": "HUD/btnShake", "btnMute": "HUD/btnMute", "muteImage": "HUD/btnMute/off",
         "shakeImage": "HUD/btnShake/off",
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


def black():
    return obj("UIBlack", FILL, [
        canvas(100),
        image("#1B1F2A"),
        {"type": "Animator", "controller": "screens/anims/black.controller", "updateMode": "UnscaledTime"},
        {"type": "UIBlack"},
    ], active=False)


def push():
    return obj("UIPush", FILL, [canvas(20),
                                {"type": "UIPush", "CloseCate": "panel/CloseCate", "Buy": "panel/Buy"}], [
        obj("panel", rect(0, 0, 480, 360), [image(WHITE, True, "ui/panel", True)], [
            wide_button("Buy", "panel/Buy", rect(0, -60, 260, 84), "Get"),
            obj("CloseCate", rect(-44, -44, 64, 64, 1, 1), [image(WHITE, True, "ui/icons/close"),
                                                           pressable("panel/CloseCate")])])],
        active=False)


def adjust_view():
    """Touch calibration: controls on a canvas band above and below, the
    target and its test area in the world between them (no level is loaded
    behind this screen)."""
    cy = 3.5  # the target's centre, world units
    world = obj("World", None, [{"type": "TouchAdjust", "Deflection": 0.5, "Circle": "World/Circle",
                                 "Area": "World/Area", "Finger": "World/Circle/Finger",
                                 "Pen": "World/Circle/Pen"}], [
        obj("Circle", None, [{"type": "SpriteRenderer", "sprite": "ui/calib/touch_target", "sortingOrder": 5},
                             {"type": "CircleCollider2D", "radius": 0.8}], [
            obj("Finger", None, [{"type": "SpriteRenderer", "sprite": "ui/calib/touch_finger", "sortingOrder": 6}]),
            obj("Pen", None, [{"type": "SpriteRenderer", "sprite": "sprites/pen/redpen.png", "sortingOrder": 7}]),
        ]),
        obj("Area", None, None, [
            obj("painter", None, [{"type": "PhysicsLinePainterAdjust"}]),
            obj("floor", None, [
                {"type": "BoxCollider2D", "size": [11.4, 0.3], "offset": [0, -6.4]},
                {"type": "LineRenderer", "material": "materials/line", "startWidth": 0.3, "endWidth": 0.3,
                 "startColor": INK_SOFT, "endColor": INK_SOFT, "useWorldSpace": False,
                 "positions": [[-5.7, -6.4, 0], [5.7, -6.4, 0]]}]),
        ]),
    ])
    world["children"][0]["position"] = [0, cy, 0]
    band = "#FFF8ECE6"
    top = obj("top", rect(0, 0, 640, 300, 0.5, 1, 0.5, 1), [image(band, False)], [
        round_button("btnReturn", "Canvas/top/btnReturn", rect(58, -58, 84, 84, 0, 1), "home"),
        label("title", "Touch calibration", 40, INK, rect(20, -58, 420, 56, 0.5, 1), display=True),
        label("hint", "Touch just below the target: your lines are drawn\n"
                      "that far above your finger. Try it below.", 22, INK_SOFT,
              rect(0, -150, 600, 70, 0.5, 1)),
    ])
    bottom = obj("bottom", rect(0, 0, 640, 190, 0.5, 0, 0.5, 0), [image(band, False)], [
        label("deflectionLabel", "Pen tilt", 24, INK_SOFT, rect(-230, -36, 140, 36, 0.5, 1), display=True),
        obj("slider", rect(10, -36, 300, 30, 0.5, 1), [
            {"type": "Slider", "minValue": 0, "maxValue": 20, "value": 5,
             "fillRect": "Canvas/bottom/slider/fill", "handleRect": "Canvas/bottom/slider/area/handle"}], [
            obj("track", FILL, [image(WHITE, True, "ui/bar_bg", True)]),
            obj("fill", FILL, [image("#B7DB85", False, "ui/bar_fill", True)]),
            obj("area", FILL, None, [obj("handle", rect(0, 0, 44, 44), [image(WHITE, True, "ui/button_round")])]),
        ]),
        label("text", "0.5", 28, INK, rect(220, -36, 80, 36, 0.5, 1), display=True),
        wide_button("btnReset", "Canvas/bottom/btnReset", rect(-130, 56, 220, 80, 0.5, 0), "Reset", 30),
        wide_button("btnClean", "Canvas/bottom/btnClean", rect(130, 56, 220, 80, 0.5, 0), "Clear", 30,
                    color="#A9B4C6"),
    ])
    return obj("UIAdjustView", None, [
        {"type": "UIAdjustView", "btnReturn": "Canvas/top/btnReturn", "btnReset": "Canvas/bottom/btnReset",
         "btnClean": "Canvas/bottom/btnClean", "touchAdjust": "World", "slider": "Canvas/bottom/slider",
         "text": "Canvas/bottom/text"},
    ], [
        world,
        obj("Canvas", FILL, [canvas(12)], [top, bottom]),
    ], active=False)


def evaluation():
    return obj("UIEvaluation", FILL, [canvas(30), image(DIM),
                                      {"type": "UIEvaluation", "evaluationBtn": "panel/evaluationBtn",
                                       "cancelBtn": "panel/cancelBtn"}], [
        obj("panel", rect(0, 0, 520, 460), [image(WHITE, True, "ui/panel", True)], [
            label("title", "Enjoying the game?", 38, INK, rect(0, 150, 460, 56), display=True),
            obj("stars", rect(0, 66, 340, 72), None,
                [star("star%d" % i, rect(-120 + 60 * i, 0, 60, 60)) for i in range(5)]),
            label("note", "A rating in the store helps us a lot.", 26, INK_SOFT, rect(0, -8, 460, 40)),
            wide_button("evaluationBtn", "panel/evaluationBtn", rect(0, -96, 300, 88), "Rate"),
            quiet_button("cancelBtn", "panel/cancelBtn", rect(0, -180, 220, 56), "Not now")])],
        active=False)


def charge_view():
    # Balances in a row that fits its texts; the flying coins wait under the video button.
    def balance(name, sprite, value):
        return [obj(name + "Icon", rect(0, 0, 64, 64), [image(WHITE, False, "ui/icons/" + sprite),
                                                        {"type": "LayoutElement", "preferredWidth": 64}]),
                obj(name, rect(0, 0, 10, 64), [text(value, 44, INK, "MiddleLeft", True)])]
    coins = [icon("fly%d" % i, "coin", rect(-60 + 30 * (i % 5), -80 - 26 * (i // 5), 56, 56), active=False)
             for i in range(10)]
    return obj("UIChargeView", FILL, [
        canvas(25), image("#F4EFE6"),
        {"type": "UIChargeView", "BtnReturn": "BtnReturn", "BtnAds": "panel/BtnAds", "AdsCoin": "panel/BtnAds/AdsCoin",
         "Money": "Money", "Idea": "Money/Idea", "Coin": "Money/Coin",
         "AnimatorIcons": ["panel/coins/fly%d" % i for i in range(10)], "AnimatorTarget": "Money/CoinIcon",
         "AdCoinMoveTime": 0.3}], [
        round_button("BtnReturn", "BtnReturn", rect(58, -58, 84, 84, 0, 1), "close"),
        obj("Money", rect(0, -70, 560, 80, 0.5, 1), [
            {"type": "HorizontalLayoutGroup", "spacing": 14, "childAlignment": "MiddleCenter",
             "childControlWidth": True, "childForceExpandWidth": False}],
            balance("Idea", "idea", "0") + [obj("gap", rect(0, 0, 30, 10), [{"type": "LayoutElement",
                                                                            "preferredWidth": 30}])]
            + balance("Coin", "coin", "0")),
        obj("panel", rect(0, 40, 520, 520), [image(WHITE, True, "ui/panel", True)], [
            label("title", "Need more coins?", 40, INK, rect(0, 190, 460, 60), display=True),
            icon("bigCoin", "coin", rect(0, 70, 150, 150)),
            label("note", "Watch a short video for free coins.", 26, INK_SOFT, rect(0, -40, 460, 40)),
            obj("BtnAds", rect(0, -150, 340, 96), [image(WHITE, True, "ui/button", True), pressable("panel/BtnAds"),
                                                   {"type": "CanvasGroup"}], [
                icon("video", "video", rect(-118, 3, 60, 60)),
                label("AdsCoin", "+100 COINS", 34, WHITE, rect(30, 3, 240, 96), display=True)]),
            obj("coins", rect(0, -150, 10, 10), None, coins)])],
        active=False)


SKY = "#CFE8F3"


def bg_picture():
    # The theme's screen picture (the level background controller sets it).
    return obj("bg", FILL, [{"type": "FlatPicture", "art": "ui/bg/meadow_0", "raycastTarget": False}])
GREEN = "#8CCB5E"


def start_item():
    # One level tile: the level's picture with its number in a corner, the stars below, lock and badges.
    at = "templates/item"
    return obj("item", rect(0, 0, 184, 224), [image(WHITE, True, "ui/panel", True), pressable(at),
                                              {"type": "StartItem", "star1": at + "/stars/1", "star2": at + "/stars/2",
                                               "star3": at + "/stars/3", "lockobj": at + "/lock",
                                               "complete": at + "/complete", "bg": at + "/pic", "BtnSelect": at,
                                               "levelNo": at + "/number/levelNo", "UnLockObj": at + "/badge",
                                               "UnLockLevel": at + "/badge/t",
                                               "chapterPictures": ["ui/bg/tile_chapter%d" % c for c in range(3)]}], [
        # The saved win picture or the chapter's own; the frame's corners round it off.
        obj("pic", rect(0, 20, 156, 156), [image(WHITE, False, "ui/bg/tile_chapter0")],
            [obj("frame", FILL, [image(WHITE, False, "ui/bg/tile_frame", True)])]),
        obj("number", rect(-54, 76, 60, 46), [image(WHITE, False, "ui/panel", True)],
            [label("levelNo", "1", 28, INK, rect(0, 2, 60, 40), display=True)]),
        obj("stars", rect(0, -86, 150, 34), None, [
            star("g0", rect(-42, 0, 34, 34), True), star("g1", rect(0, 2, 38, 38), True),
            star("g2", rect(42, 0, 34, 34), True),
            star("1", rect(-42, 0, 34, 34)), star("2", rect(0, 2, 38, 38)), star("3", rect(42, 0, 34, 34))]),
        obj("complete", rect(-14, -14, 44, 44, 1, 1), [image(GREEN, False, "ui/button_round")],
            [label("t", "✔", 24, WHITE, display=True)], active=False),
        obj("lock", FILL, [image("#3A3F4B70", False, "ui/panel", True)],
            [icon("icon", "lock", rect(0, 20, 72, 72))], active=False),
        obj("badge", rect(0, -40, 150, 36), [image(GOLD, False, "ui/bar_bg", True)],
            [label("t", "Level 1", 20, WHITE, display=True)], active=False),
    ], active=False)


def start_view():
    page = obj("page", {"anchorMin": [0, 0], "anchorMax": [0, 1], "pivot": [0, 0.5], "anchoredPosition": [0, 0],
                        "sizeDelta": [640, 0]},
               [{"type": "ScrollRect", "content": "templates/page/Viewport/Content", "viewport": "templates/page/Viewport", "horizontal": False,
                 "vertical": True, "movementType": "Clamped"}], [
        obj("Viewport", FILL, [{"type": "RectMask2D"}, image("#00000000")], [
            obj("Content", {"anchorMin": [0, 1], "anchorMax": [1, 1], "pivot": [0.5, 1],
                            "anchoredPosition": [0, 0], "sizeDelta": [0, 0]},
                [{"type": "GridLayoutGroup", "cellSize": [184, 224], "spacing": [18, 22],
                  "padding": [18, 18, 14, 20], "childAlignment": "UpperCenter",
                  "constraint": "FixedColumnCount", "constraintCount": 3},
                 {"type": "ContentSizeFitter", "verticalFit": "PreferredSize"}])])], active=False)
    top = obj("top", rect(0, 0, 640, 140, 0.5, 1, 0.5, 1), None, [
        round_button("btnReturn", "top/btnReturn", rect(58, -62, 84, 84, 0, 1), "home"),
        label("txtChapName", "Chapter 1", 40, INK, rect(0, -62, 360, 56, 0.5, 1), display=True),
        obj("total", rect(-80, -62, 140, 56, 1, 1), [image(WHITE, False, "ui/panel", True)], [
            icon("star", "star_full", rect(26, 0, 40, 40, 0, 0.5)),
            label("txtTotalStar", "0/0", 24, INK, rect(16, 2, 100, 40), display=True)]),
    ])
    bottom = obj("bottom", rect(0, 0, 640, 150, 0.5, 0, 0.5, 0), None, [
        round_button("btnPrev", "bottom/btnPrev", rect(-200, 80, 96, 96), glyph="◀"),
        obj("chap", rect(0, 80, 200, 64), [image(WHITE, False, "ui/panel", True)], [
            icon("star", "star_full", rect(34, 0, 44, 44, 0, 0.5)),
            label("txtChapStar", "0/0", 30, INK, rect(20, 2, 130, 44), display=True)]),
        round_button("btnNext", "bottom/btnNext", rect(200, 80, 96, 96), glyph="▶"),
    ])
    # The strip of pages, between the top bar and the chapter bar (whose buttons reach 203 up); one page
    # wide and clipped to it, so a screen wider than the layout does not show the neighbouring pages.
    # Three rows of tiles fit without a scroll.
    strip = obj("frame", {"anchorMin": [0.5, 0], "anchorMax": [0.5, 1], "anchoredPosition": [0, 25],
                          "sizeDelta": [640, -380]}, [{"type": "RectMask2D"}], [
        obj("strip", {"anchorMin": [0, 0], "anchorMax": [0, 1], "pivot": [0, 0.5], "sizeDelta": [640, 0]})])
    return obj("UIStartView", FILL, [
        canvas(4), image("#F4EFE6"),
        {"type": "UIStartView", "capterview": "templates/page", "itemcopy": "templates/item", "bg": "frame/strip",
         "txtTotalStar": "top/total/txtTotalStar", "txtChapStar": "bottom/chap/txtChapStar",
         "txtChapName": "top/txtChapName", "btnPrev": "bottom/btnPrev", "btnNext": "bottom/btnNext",
         "btnReturn": "top/btnReturn"},
    ], [bg_picture(), strip, top, bottom, obj("templates", FILL, None, [page, start_item()])])


def theme_badge():
    # The theme's badge over the title and the effect around it (set by the level background controller).
    return [obj("LogoIcon", rect(0, -92, 96, 96, 0.5, 1), [image(WHITE, False, "ui/bg/logo_meadow")]),
            obj("LogoEffectRoot", rect(0, -92, 96, 96, 0.5, 1))]


def logo_world():
    """The little scene behind the title screen's buttons. It lives in the world, far from the
    levels, and its camera's picture is drawn by the screen's "view"; the characters stand in the
    skins in use on a small piece of ground (title/island) and meet on it."""
    def world(name, pos=(0, 0, 0), comps=None, children=None, scale=None):
        o = {"name": name}
        if any(pos):
            o["position"] = list(pos)
        if scale:
            o["scale"] = list(scale)
        if comps:
            o["components"] = comps
        if children:
            o["children"] = children
        return o
    return world("world", (1000, 0, 0), children=[
        # Drawn only into the view (the component stays off, so it is never the main camera).
        world("camera", (0, 0.95, -10), [{"type": "Camera", "enabled": False, "orthographicSize": 1.8,
                                           "backgroundColor": "#00000000"}]),
        # The grass's top edge is the sprite's pivot and the collider's top.
        world("island", comps=[{"type": "SpriteRenderer", "sprite": "title/island"},
                               {"type": "BoxCollider2D", "size": [5.8, 0.4], "offset": [0, -0.2]}]),
        # Where the two stand: body centres 0.6 (his circle) and 0.7 (her box) above the grass.
        # She is drawn facing +x and the scene mirrors her again, so she looks towards him. The
        # anchors come before the scene object, so that they are active when it builds in them.
        world("Boy", (-2.4, 0.6, 0)),
        world("Girl", (1.9, 0.7, 0), scale=(-1, 1, 1)),
        world("LogoAnim", comps=[
            {"type": "LogoAnim", "Boy": "world/Boy", "Girl": "world/Girl",
             "DefaultBoy": "characters/boy_default", "DefaultGirl": "characters/girl_default"}]),
    ])


def logo():
    hills = [
        # The ground spans the screen, so a screen wider than the layout shows more of it rather than its end.
        obj("ground", {"anchorMin": [0, 0], "anchorMax": [1, 0], "pivot": [0.5, 0], "anchoredPosition": [0, 0],
                       "sizeDelta": [0, 300]}, [image("#B7DB85", False)]),
        # What the scene's camera sees: 3.6 world units tall, the grass 0.85 above the bottom.
        obj("view", rect(0, 300, 640, 340, 0.5, 0, 0.5, 0),
            [{"type": "LogoView", "sceneCamera": "world/camera"}]),
    ]
    buttons = [
        label("title", "Inkbridge", 92, INK, rect(0, -210, 600, 120, 0.5, 1), display=True),
        label("subtitle", "Draw a line. Bring them together.", 26, INK_SOFT, rect(0, -290, 600, 40, 0.5, 1)),
        wide_button("btnStart", "buttons/btnStart", rect(0, 706, 400, 116, 0.5, 0), "Level 1", 44, x=-26,
                    children=[icon("play", "play", rect(130, 3, 60, 60))]),
        round_button("btnLevel", "buttons/btnLevel", rect(-210, 260, 104, 104, 0.5, 0), glyph="▦", active=True,
                     children=[label("caption", "Levels", 22, INK, rect(0, -72, 140, 30))]),
        round_button("btnShop", "buttons/btnShop", rect(-70, 260, 104, 104, 0.5, 0), glyph="✿", active=True,
                     children=[label("caption", "Skins", 22, INK, rect(0, -72, 140, 30))]),
        round_button("btnRank", "buttons/btnRank", rect(70, 260, 104, 104, 0.5, 0), glyph="♛", active=True,
                     children=[label("caption", "Rank", 22, INK, rect(0, -72, 140, 30))]),
        round_button("btnChallenge", "buttons/btnChallenge", rect(210, 260, 104, 104, 0.5, 0), glyph="★", active=False,
                     children=[label("caption", "Challenge", 22, INK, rect(0, -72, 140, 30))]),
        round_button("btnSetting", "buttons/btnSetting", rect(-58, -58, 84, 84, 1, 1), "settings",
                     color="#A9B4C6"),
        # The timed gift: grey while it counts down.
        obj("GiftObj", rect(58, -160, 120, 130, 0, 1), None, [
            round_button("btnGift", "buttons/GiftObj/btnGift", rect(0, 14, 84, 84), glyph="✚", color="#B0B0B0"),
            label("GiftTime", "00:00:00", 20, INK, rect(0, -46, 120, 26), display=True)], active=False),
        # The coin top-up: a coin and a plus, no balance (the top-up screen shows it), so no empty middle.
        obj("btnCharge", rect(66, -58, 100, 62, 0, 1), [image(WHITE, True, "ui/panel", True),
                                                       pressable("buttons/btnCharge")], [
            icon("coin", "coin", rect(28, 0, 42, 42, 0, 0.5)),
            label("t", "+", 34, GREEN, rect(-22, 2, 30, 40, 1, 0.5), display=True)]),
    ]
    # The round buttons make one row in the middle, closed up over the challenge button until it is
    # unlocked; the rest keep their own places.
    for b in buttons:
        if not b["name"].startswith("btn") or b["name"] in ("btnStart", "btnSetting", "btnCharge"):
            b.setdefault("components", []).append({"type": "LayoutElement", "ignoreLayout": True})
    row = {"type": "HorizontalLayoutGroup", "spacing": 36, "childAlignment": "LowerCenter",
           "padding": [0, 0, 0, 208], "childForceExpandWidth": False, "childForceExpandHeight": False}
    return obj("UILogo", FILL, [
        canvas(6), image(SKY),
        {"type": "UILogo", "btnStart": "buttons/btnStart", "txtStart": "buttons/btnStart/t",
         "btnLevel": "buttons/btnLevel", "btnShop": "buttons/btnShop", "btnCharge": "buttons/btnCharge",
         "btnGift": "buttons/GiftObj/btnGift", "GiftObj": "buttons/GiftObj", "GiftTime": "buttons/GiftObj/GiftTime",
         "btnSetting": "buttons/btnSetting", "btnRank": "buttons/btnRank", "btnChallenge": "buttons/btnChallenge",
         "logoAnim": "world/LogoAnim"},
    ], [bg_picture(), obj("scene", FILL, None, hills + theme_badge()), obj("buttons", FILL, [row], buttons),
        logo_world()], active=False)


def name_setting():
    """The nickname screen: avatar and name on a card, the avatar picker below, the edit panel over it."""
    I = "picker/content/iconItem"
    # The whole item takes the press: its frame is the buy button.
    item = obj("iconItem", rect(0, 0, 110, 110), [{"type": "UIIconItem", "icon": I + "/icon",
                                                   "selected": I + "/selected", "buy": I + "/frame"}], [
        obj("selected", rect(0, 0, 122, 122), [image(GOLD, False, "ui/bar_bg", True)], active=False),
        obj("frame", FILL, [image(WHITE, True, "ui/panel", True), pressable(I + "/frame")]),
        obj("icon", rect(0, 0, 84, 84), [image(WHITE, False, "ui/avatars/avatar_0")]),
    ], active=False)
    edit = overlay("editPanel", 540, 500, [
        label("title", "Your nickname", 34, INK, rect(0, -62, 480, 48, 0.5, 1), display=True),
        obj("inputField", rect(-44, 40, 336, 76), [image(WHITE, True, "ui/bar_bg", True), {
            "type": "InputField", "textComponent": "editPanel/panel/inputField/Text",
            "placeholder": "editPanel/panel/inputField/Placeholder", "characterLimit": 16}], [
            label("Placeholder", "Your name", 28, INK_SOFT), label("Text", "", 30, INK)]),
        round_button("randomNameBtn", "editPanel/panel/randomNameBtn", rect(178, 40, 76, 76), glyph="⚄",
                     color="#A9B4C6"),
        label("errorText", "Type a name of 1 to 12 characters", 22, PINK, rect(0, -20, 440, 30), active=False),
        wide_button("okBtn", "editPanel/panel/okBtn", rect(0, -104, 300, 88), "OK"),
        quiet_button("cancelBtn", "editPanel/panel/cancelBtn", rect(0, -192, 220, 58), "Cancel"),
    ])
    return obj("UINameSetting", FILL, [
        canvas(30), image("#F4EFE6"),
        {"type": "UINameSetting", "returnBtn": "returnBtn", "editNameBtn": "card/editNameBtn",
         "randomNameBtn": "editPanel/panel/randomNameBtn", "cancelBtn": "editPanel/panel/cancelBtn",
         "okBtn": "editPanel/panel/okBtn", "nameText": "card/nameText", "errorText": "editPanel/panel/errorText",
         "headImage": "card/head/image", "editPanel": "editPanel", "inputField": "editPanel/panel/inputField",
         "iconContent": "picker/content", "iconItem": "picker/content/iconItem"},
    ], [
        # The screen always closes back to settings.
        round_button("returnBtn", "returnBtn", rect(58, -58, 84, 84, 0, 1), "close"),
        label("title", "Profile", 40, INK, rect(0, -58, 400, 56, 0.5, 1), display=True),
        obj("card", rect(0, -290, 560, 340, 0.5, 1), [image(WHITE, False, "ui/panel", True)], [
            obj("head", rect(0, 60, 170, 170), None,
                [obj("image", rect(0, 0, 150, 150), [image(WHITE, False, "ui/avatars/avatar_0")])]),
            label("nameText", "", 38, INK, rect(0, -60, 500, 50), display=True),
            wide_button("editNameBtn", "card/editNameBtn", rect(0, -126, 240, 70), "Edit name", 28),
        ]),
        label("pickTitle", "Pick an avatar", 28, INK_SOFT, rect(0, -500, 400, 40, 0.5, 1), display=True),
        obj("picker", rect(0, -540, 560, 360, 0.5, 1, 0.5, 1), [image(WHITE, False, "ui/panel", True)], [
            obj("content", rect(0, -20, 520, 320, 0.5, 1, 0.5, 1), [
                {"type": "GridLayoutGroup", "cellSize": [110, 110], "spacing": [16, 16],
                 "childAlignment": "UpperCenter", "constraint": "FixedColumnCount", "constraintCount": 4}],
                [item]),
        ]),
        edit,
    ], active=False)


def rank_row(name, base, own=False, active=False):
    """A rank row: position (number or medal), avatar, name and the ranked value."""
    P = base + "/" + name
    return obj(name, rect(0, 0, 560, 92), [
        image(GOLD if own else WHITE, False, "ui/panel", True),
        {"type": "UIRankItem", "rankText": P + "/rankText", "rankImage": P + "/rankImage",
         "headImage": P + "/head/image", "nameText": P + "/nameText", "resultText": P + "/resultText",
         "bg": P, "bgSprite": "ui/bar_bg",
         "topThreeSprites": ["ui/icons/medal_1", "ui/icons/medal_2", "ui/icons/medal_3"]},
        {"type": "LayoutElement", "preferredHeight": 92},
    ], [
        label("rankText", "——", 30, INK, rect(48, 0, 80, 60, 0, 0.5), display=True),
        icon("rankImage", "medal_1", rect(48, 0, 60, 60, 0, 0.5), active=False),
        obj("head", rect(132, 0, 70, 70, 0, 0.5), None,
            [obj("image", rect(0, 0, 66, 66), [image(WHITE, False, "ui/avatars/avatar_0")])]),
        label("nameText", "", 28, INK, rect(186, 0, 230, 50, 0, 0.5, 0, 0.5), "MiddleLeft"),
        label("resultText", "0", 30, INK, rect(-28, 0, 140, 50, 1, 0.5, 1, 0.5), "MiddleRight", display=True),
    ], active)


def rank_view():
    """The rank list: level and score tabs, each a scroll list with the player's own row below."""
    def tab(key, x, caption):
        return obj(key + "TabBtn", rect(x, -150, 260, 76, 0.5, 1), [image("#C9CCD3", True, "ui/button", True),
                                                                     pressable(key + "TabBtn")], [
            obj("on", FILL, [image(WHITE, False, "ui/button", True)], active=False),
            label("t", caption, 30, INK, rect(0, 3, 260, 76), display=True)])

    def page(key, note):
        content = key + "List/viewport/content"
        return [
            obj(key + "List", rect(0, -3, 580, 686, 0.5, 0.5), [image(WHITE, False, "ui/panel", True),
                                                                 {"type": "ScrollRect", "content": content,
                                                                  "viewport": key + "List/viewport",
                                                                  "horizontal": False, "movementType": "Clamped"}], [
                obj("viewport", rect(0, 0, 570, 666), [{"type": "RectMask2D"}], [
                    obj("content", rect(0, 0, 570, 0, 0.5, 1, 0.5, 1), [
                        {"type": "VerticalLayoutGroup", "spacing": 6, "childAlignment": "UpperCenter",
                         "childControlHeight": True, "childForceExpandHeight": False,
                         "childForceExpandWidth": False},
                        {"type": "ContentSizeFitter", "verticalFit": "PreferredSize"}],
                        [rank_row("item", content)])])], active=False),
            label(key + "NoRank", note, 30, INK_SOFT, rect(0, -3, 500, 60), active=False),
            # The player's own row stands clear of the bottom banner (100 units tall).
            obj(key + "Self", rect(0, 160, 580, 100, 0.5, 0), None, [rank_row("row", key + "Self", own=True, active=False)]),
        ]

    return obj("UIRankView", FILL, [
        canvas(30), image("#F4EFE6"),
        {"type": "UIRankView", "returnBtn": "returnBtn", "levelTabBtn": "levelTabBtn", "scoreTabBtn": "scoreTabBtn",
         "levelTabOn": "levelTabBtn/on", "scoreTabOn": "scoreTabBtn/on", "levelList": "levelList",
         "scoreList": "scoreList", "levelContent": "levelList/viewport/content",
         "scoreContent": "scoreList/viewport/content", "levelItem": "levelList/viewport/content/item",
         "scoreItem": "scoreList/viewport/content/item", "levelNoRank": "levelNoRank", "scoreNoRank": "scoreNoRank",
         "levelSelf": "levelSelf/row", "scoreSelf": "scoreSelf/row"},
    ], [
        round_button("returnBtn", "returnBtn", rect(58, -58, 84, 84, 0, 1), "home"),
        label("title", "Ranking", 40, INK, rect(0, -58, 400, 56, 0.5, 1), display=True),
        tab("level", -136, "Levels"), tab("score", 136, "Score"),
    ] + page("level", "No ranking yet") + page("score", "No ranking yet"), active=False)


def setting():
    """Settings: a row per switch or screen on a panel; each row is its button."""
    def row(name, y, caption, sprites, switch=None):
        P = "panel/" + name
        disc = obj("disc", rect(62, 0, 88, 88, 0, 0.5), [image(WHITE, False, "ui/button_round")],
                   [icon(n, s, rect(0, 2, 58, 58)) for n, s in sprites])
        right = (obj("pill", rect(-74, 0, 112, 58, 1, 0.5), [image("#A9B4C6", False, "ui/button", True)],
                     [label(switch, "ON", 28, WHITE, rect(0, 3, 112, 58), display=True)]) if switch
                 else label("more", "›", 54, INK_SOFT, rect(-44, 4, 40, 70, 1, 0.5), display=True))
        return obj(name, rect(0, y, 500, 112), [image(LIGHT, True, "ui/bar_bg", True), pressable(P)], [
            disc, label("caption", caption, 32, INK, rect(126, 0, 250, 50, 0, 0.5, 0, 0.5), "MiddleLeft",
                        display=True), right])
    rows = [
        row("soundBtn", 260, "Sound", [("sound_on", "sound_on"), ("sound_off", "sound_off")], "sound_switch"),
        row("shockBtn", 130, "Vibration", [("shock_on", "vibration"), ("shock_off", "vibration_off")],
            "shock_switch"),
        row("adjustmentBtn", 0, "Touch calibration", [("icon", "calibrate")]),
        row("nicknameBtn", -130, "Nickname", [("icon", "nickname")]),
        row("evaluationBtn", -260, "Rate the game", [("icon", "rate")]),
    ]
    return obj("UISetting", FILL, [
        canvas(30), image("#F4EFE6"),
        {"type": "UISetting", "BtnReturn": "BtnReturn", "soundBtn": "panel/soundBtn", "shockBtn": "panel/shockBtn",
         "adjustmentBtn": "panel/adjustmentBtn", "evaluationBtn": "panel/evaluationBtn",
         "nicknameBtn": "panel/nicknameBtn", "sound_on": "panel/soundBtn/disc/sound_on",
         "sound_off": "panel/soundBtn/disc/sound_off", "shock_on": "panel/shockBtn/disc/shock_on",
         "shock_off": "panel/shockBtn/disc/shock_off", "sound_switch": "panel/soundBtn/pill/sound_switch",
         "shock_switch": "panel/shockBtn/pill/shock_switch"},
    ], [
        round_button("BtnReturn", "BtnReturn", rect(58, -58, 84, 84, 0, 1), "home"),
        label("title", "Settings", 40, INK, rect(0, -58, 400, 56, 0.5, 1), display=True),
        obj("panel", rect(0, -40, 560, 720), [image(WHITE, False, "ui/panel", True)], rows),
    ], active=False)


def ui_root():
    return obj("UI", None, [{"type": "UIMgr", "gameView": "UIGameView", "black": "UIBlack", "push": "UIPush",
                             "adjustView": "UIAdjustView", "evaluation": "UIEvaluation",
                             "chargeView": "UIChargeView", "startView": "UIStartView", "logo": "UILogo",
                             "nameSettingView": "UINameSetting", "rankView": "UIRankView",
                             "settingView": "UISetting"}], [
        {"prefab": "screens/UIStartView.prefab", "name": "UIStartView"},
        {"prefab": "screens/UILogo.prefab", "name": "UILogo"},
        {"prefab": "screens/UIGameView.prefab", "name": "UIGameView"},
        {"prefab": "screens/UIPush.prefab", "name": "UIPush"},
        {"prefab": "screens/UIChargeView.prefab", "name": "UIChargeView"},
        {"prefab": "screens/UIEvaluation.prefab", "name": "UIEvaluation"},
        {"prefab": "screens/UIAdjustView.prefab", "name": "UIAdjustView"},
        {"prefab": "screens/UINameSetting.prefab", "name": "UINameSetting"},
        {"prefab": "screens/UIRankView.prefab", "name": "UIRankView"},
        {"prefab": "screens/UISetting.prefab", "name": "UISetting"},
        {"prefab": "screens/UIBlack.prefab", "name": "UIBlack"},
    ])


def anims():
    write("anims/black.anim", {"length": 0.6, "curves": [
        {"type": "Image", "property": "color.a", "interp": "smooth",
         "keys": [[0, 0], [0.25, 1], [0.35, 1], [0.6, 0]]}],
        "events": [{"time": 0.3, "function": "OnBlack"}, {"time": 0.6, "function": "OnComlpete"}]})
    write("anims/black.controller", {"layers": [{"states": [{"name": "Cover", "clip": "screens/anims/black.anim"}]}]})
    write("anims/star_fly.anim", {"length": 0.45, "curves": [
        {"type": "Transform", "property": "localScale.x", "interp": "smooth", "keys": [[0, 2.4], [0.3, 0.9], [0.45, 1]]},
        {"type": "Transform", "property": "localScale.y", "interp": "smooth", "keys": [[0, 2.4], [0.3, 0.9], [0.45, 1]]},
        {"type": "Transform", "property": "localEulerAngles.z", "interp": "smooth", "keys": [[0, -40], [0.3, 0]]}],
        # The star lands in its slot: its jingle and a buzz.
        "events": [{"time": 0.3, "function": "Vibrate"}]})
    write("anims/star_fly.controller",
          {"layers": [{"states": [{"name": "Fly", "clip": "screens/anims/star_fly.anim"}]}]})


if __name__ == "__main__":
    anims()
    write("UIGameView.prefab", game_view())
    write("UIBlack.prefab", black())
    write("UIPush.prefab", push())
    write("UIAdjustView.prefab", adjust_view())
    write("UIEvaluation.prefab", evaluation())
    write("UIChargeView.prefab", charge_view())
    write("UIStartView.prefab", start_view())
    write("UILogo.prefab", logo())
    write("UINameSetting.prefab", name_setting())
    write("UIRankView.prefab", rank_view())
    write("UISetting.prefab", setting())
    write("UI.prefab", ui_root())
