// The desktop stand-in ad network: loads that take a while and may fail,
// a banner band, an interstitial card and a counting-down video screen drawn
// on a canvas above everything, and the reward raised from a thread of its own.
#include "platform/Ads.h"

#include <algorithm>
#include <cmath>
#include <random>
#include <thread>

#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/Settings.h"
#include "platform/UI.h"

namespace ib::ads {

// Fixed when a slot is made. Tick and CloseShown use it to pick the event target: the owning ad,
// or the RewardedVideoAd singleton for Video.
enum class Kind { Banner, Interstitial, Video };

// The shared state of one ad; the network keeps it while the ad lives.
class Slot {
 public:
  Kind kind;
  Ad* owner = nullptr;  // banner or interstitial; null once destroyed
  std::string unitId;
  // failing is decided when a load starts but read only when doneAt is reached, so a failure takes
  // as long as a success.
  bool loaded = false, loading = false, failing = false, destroyed = false;
  bool shown = false;  // banner visible, card or video open
  // Limits the reward to one for each showing; RewardedVideoAd::Show clears it.
  bool rewarded = false;
  // Both are in seconds on the Now() clock.
  double doneAt = 0, openedAt = 0;
  std::string failMessage;
  Ref<GameObject> ui;
  // This and the next two point into the tree under ui, so DropUi clears them together with it.
  Text* countdown = nullptr;
  Image* progress = nullptr;
  GameObject* close = nullptr;

  explicit Slot(Kind k) : kind(k) {}
};

namespace {

constexpr int kAdCanvasOrder = 32000;  // above every screen of the game
const Color kShade{0.08f, 0.09f, 0.12f, 0.92f};
const Color kBand{0.16f, 0.18f, 0.24f, 1};
const Color kCard{0.97f, 0.97f, 0.98f, 1};
const Color kAccent{0.93f, 0.44f, 0.47f, 1};
const Color kDim{0.35f, 0.38f, 0.45f, 1};

// Unscaled time keeps load delays and countdowns independent of the game slowing its own clock.
// Without an engine the time stands at 0.
double Now() {
  Engine* e = Engine::Current();
  return e ? e->unscaledTimeAsDouble() : 0;
}

// Ticks the network once a frame while it has work.
class AdNetworkDriver : public Component {
 public:
  void Update() override;
};

struct Network {
  std::mutex mutex;  // guards `slots` (ads may be made and dropped on any thread)
  // Weak, so the list does not keep a dropped ad's slot alive; Live() removes the expired entries.
  std::vector<std::weak_ptr<Slot>> slots;
  // The one video slot is never in `slots`; Live() appends it.
  std::shared_ptr<Slot> video = std::make_shared<Slot>(Kind::Video);
  Ref<GameObject> root;
  std::mt19937 rng;
  bool seeded = false, initialized = false;

  // Returns strong references and releases the lock before the caller uses them. Event handlers
  // run from Tick can therefore create ads, which takes the same mutex in Add, or drop them
  // without invalidating the loop.
  std::vector<std::shared_ptr<Slot>> Live() {
    std::lock_guard<std::mutex> g(mutex);
    std::vector<std::shared_ptr<Slot>> out;
    std::erase_if(slots, [](auto& w) { return w.expired(); });
    for (auto& w : slots)
      if (auto s = w.lock()) out.push_back(s);
    out.push_back(video);
    return out;
  }
  void Add(const std::shared_ptr<Slot>& s) {
    std::lock_guard<std::mutex> g(mutex);
    slots.push_back(s);
  }
  // Makes the canvas on first need and returns null without an engine, which the Build functions
  // check. The canvas object also carries the driver, so nothing ticks until it exists.
  GameObject* Root() {
    if (root) return root.get();
    if (!Engine::Current()) return nullptr;
    GameObject* go = GameObject::Create("AdNetwork");
    Canvas* c = go->AddComponent<Canvas>();
    c->sortingOrder = kAdCanvasOrder;
    c->screenMatchMode = Canvas::ScreenMatchMode::Expand;
    go->AddComponent<AdNetworkDriver>();
    root = go;
    return go;
  }
  bool Fills() {
    if (!seeded) {
      // A nonzero adSeed makes the sequence of fills repeatable; 0 takes a random seed. The
      // setting is read once, and again only after Reset.
      int seed = Settings::GetInt("adSeed", 0);
      rng.seed(seed ? static_cast<uint32_t>(seed) : std::random_device{}());
      seeded = true;
    }
    float rate = std::clamp(Settings::GetFloat("adFillRate", 1.0f), 0.0f, 1.0f);
    // A rate of 0.25 fills about one request in four, and a rate of 0 fills none.
    return std::uniform_real_distribution<float>(0, 1)(rng) < rate;
  }
};

Network& Net() {
  static Network* n = new Network();  // lives to exit: ads may be dropped by late destructors
  return *n;
}

// Starts a load and decides its outcome now; Tick delivers it at doneAt. loaded is left alone, so
// an ad that was ready stays ready until the new result replaces it.
void StartLoad(Slot& s, const std::string& unitId) {
  if (s.destroyed) return;
  // Called for its side effect: the driver on the root is what will finish this load.
  Net().Root();
  s.unitId = unitId;
  s.loading = true;
  s.doneAt = Now() + std::max(0.0f, Settings::GetFloat("adLoadDelay", 0.5f));
  s.failing = false;
  if (Settings::GetBool("adFailNextLoad")) {
    // The switch works for one load only, so it turns itself off here.
    Settings::ApplyOverride("adFailNextLoad=0");
    s.failing = true;
    s.failMessage = "Network Error";
  } else if (unitId.empty()) {
    // Fills() comes last in the chain, so loads that fail for the earlier reasons draw no random
    // number and do not shift a seeded sequence.
    s.failing = true;
    s.failMessage = "Invalid request: no ad unit id";
  } else if (!Net().Fills()) {
    s.failing = true;
    s.failMessage = "No fill";
  }
}

// ---- Drawn ads --------------------------------------------------------------

GameObject* Box(const std::string& name, GameObject* parent, Vector2 anchorMin, Vector2 anchorMax, Vector2 pos,
                Vector2 size) {
  GameObject* g = GameObject::Create(name, parent);
  RectTransform* rt = g->AddRect();
  // With equal anchors sizeDelta is the size itself; with anchors {0,0} and {1,1} it is added to
  // the parent's size, so a zero delta fills the parent.
  rt->anchorMin = anchorMin;
  rt->anchorMax = anchorMax;
  rt->anchoredPosition = pos;
  rt->sizeDelta = size;
  return g;
}

GameObject* Centred(const std::string& name, GameObject* parent, Vector2 pos, Vector2 size) {
  return Box(name, parent, {0.5f, 0.5f}, {0.5f, 0.5f}, pos, size);
}

Image* Fill(GameObject* g, Color c) {
  Image* im = g->AddComponent<Image>();
  im->color = c;
  return im;
}

Text* Label(GameObject* parent, const std::string& s, int size, Color c, Vector2 pos, Vector2 box) {
  Text* t = Centred("Text", parent, pos, box)->AddComponent<Text>();
  t->text = s;
  t->fontSize = size;
  t->color = c;
  t->alignment = TextAnchor::MiddleCenter;
  // Text must not catch presses, or a label would cover the button it is drawn on.
  t->raycastTarget = false;
  return t;
}

Button* MakeButton(GameObject* parent, const std::string& name, Vector2 pos, Vector2 size, Color c,
                   const std::string& label, std::function<void()> onClick) {
  GameObject* g = Centred(name, parent, pos, size);
  Image* im = Fill(g, c);
  Button* b = g->AddComponent<Button>();
  b->targetGraphic = im;
  b->onClick.AddListener(std::move(onClick));
  if (!label.empty()) Label(g, label, 26, Color::white(), {0, 0}, size);
  return b;
}

// Picks the event by member pointer. Destroy clears owner, so a destroyed ad raises nothing more.
void RaiseAd(const std::shared_ptr<Slot>& s, AdEvent<Ad&, const AdEventArgs&> Ad::*event, AdEventArgs args = {}) {
  if (s->owner) (s->owner->*event).Invoke(*s->owner, args);
}

// The pointers are cleared even when there is no engine to destroy the objects, so Tick never
// touches widgets of a closed ad.
void DropUi(Slot& s) {
  if (GameObject* g = s.ui.get(); g && Engine::Current()) Engine::Current()->Destroy(g);
  s.ui = nullptr;
  s.countdown = nullptr;
  s.progress = nullptr;
  s.close = nullptr;
}

void BuildBanner(const std::shared_ptr<Slot>& s, const BannerView& b) {
  GameObject* root = Net().Root();
  // A hidden banner keeps its ui, so showing it again reuses the band instead of stacking a second
  // one.
  if (!root || s->ui) return;
  bool top = b.position() == AdPosition::Top;
  // A 320-wide banner spans the 640-unit canvas: two units per banner pixel.
  float h = static_cast<float>(b.size().height) * 2;
  // The band stretches across the canvas and hangs on one edge. A banner 50 pixels high gives h =
  // 100, and its centre sits 50 units inside the edge, so the band lies flush with it.
  GameObject* band =
      Box("AdBanner", root, {0, top ? 1.0f : 0.0f}, {1, top ? 1.0f : 0.0f}, {0, top ? -h / 2 : h / 2}, {0, h});
  Fill(band, kBand);
  // The band's handler holds the slot weakly so that the drawn button does not keep the ad's state
  // alive.
  std::weak_ptr<Slot> w = s;
  Button* tap = band->AddComponent<Button>();
  tap->onClick.AddListener([w] {
    if (auto s = w.lock()) RaiseAd(s, &Ad::OnAdLeavingApplication);
  });
  Label(band, "Test ad  ·  a desktop stand-in banner", 24, Color::white(), {0, 0}, {600, h});
  s->ui = band;
}

void CloseShown(const std::shared_ptr<Slot>& s) {
  if (!s->shown) return;
  // Cleared before the event is raised: a second close does nothing, and a handler of OnAdClosed
  // sees the ad as closed and may show another.
  s->shown = false;
  DropUi(*s);
  if (s->kind == Kind::Video)
    RewardedVideoAd::Instance().OnAdClosed.Invoke(AdEventArgs{});
  else
    RaiseAd(s, &Ad::OnAdClosed);
}

// Builds the shade, the card and a close button that starts hidden; Tick reveals the button after
// the configured delay.
void BuildInterstitial(const std::shared_ptr<Slot>& s) {
  GameObject* root = Net().Root();
  if (!root) return;
  GameObject* page = Box("AdInterstitial", root, {0, 0}, {1, 1}, {0, 0}, {0, 0});
  Fill(page, kShade);  // takes every press meant for the game below
  std::weak_ptr<Slot> w = s;
  GameObject* card = Centred("Card", page, {0, 0}, {520, 760});
  Fill(card, kCard);
  card->AddComponent<Button>()->onClick.AddListener([w] {
    if (auto s = w.lock()) RaiseAd(s, &Ad::OnAdLeavingApplication);
  });
  // The picture lets presses through to the card, whose button reports leaving the application.
  Fill(Centred("Picture", card, {0, 90}, {440, 400}), kAccent)->raycastTarget = false;
  Label(card, "Test ad", 44, kBand, {0, 90}, {440, 80});
  Label(card, "An interstitial of the desktop stand-in network", 22, kDim, {0, -200}, {460, 90});
  // The card reaches 260 by 380 units from its centre. The button's outer edges are at 220 + 36 =
  // 256 and 340 + 36 = 376, 4 units inside the corner.
  s->close = MakeButton(card, "Close", {220, 340}, {72, 72}, kBand, "X", [w] {
               if (auto s = w.lock()) CloseShown(s);
             })->gameObject();
  s->close->SetActive(false);
  s->ui = page;
}

// Unlike the interstitial's, this close button works from the start. Closing before the countdown
// ends raises OnAdClosed without a reward.
void BuildVideo(const std::shared_ptr<Slot>& s) {
  GameObject* root = Net().Root();
  if (!root) return;
  GameObject* page = Box("AdVideo", root, {0, 0}, {1, 1}, {0, 0}, {0, 0});
  Fill(page, {0, 0, 0, 1});
  std::weak_ptr<Slot> w = s;
  GameObject* screen = Centred("Screen", page, {0, 60}, {600, 340});
  Fill(screen, kBand)->raycastTarget = false;
  Label(screen, "Rewarded video (test ad)", 30, Color::white(), {0, 30}, {560, 60});
  GameObject* bar = Centred("Bar", page, {0, -140}, {600, 16});
  Fill(bar, kDim)->raycastTarget = false;
  // The fill covers the whole bar, and fillAmount sets how much of it is drawn.
  s->progress = Fill(Box("Progress", bar, {0, 0}, {1, 1}, {0, 0}, {0, 0}), kAccent);
  s->progress->type = Image::Type::Filled;
  s->progress->fillMethod = Image::FillMethod::Horizontal;
  s->progress->fillAmount = 0;
  s->progress->raycastTarget = false;
  // Empty until the next Tick writes the seconds left.
  s->countdown = Label(page, "", 28, Color::white(), {0, -200}, {600, 60});
  s->close = MakeButton(page, "Close", {240, 480}, {120, 64}, kDim, "Close", [w] {
               if (auto s = w.lock()) CloseShown(s);
             })->gameObject();
  s->ui = page;
}

// One frame of the network: finished loads raise their events, open ads count.
void Tick() {
  double now = Now();
  for (const auto& s : Net().Live()) {
    // A handler run earlier in this pass may have destroyed this ad, while the copied list still
    // holds its slot.
    if (s->destroyed) continue;
    if (s->loading && now >= s->doneAt) {
      // Cleared before the events so that a handler can start the next load at once;
      // RewardedVideoAd::LoadAd refuses while loading is set.
      s->loading = false;
      s->loaded = !s->failing;
      AdEventArgs args{s->failing ? s->failMessage : ""};
      if (s->kind == Kind::Video) {
        auto& v = RewardedVideoAd::Instance();
        (s->loaded ? v.OnAdLoaded : v.OnAdFailedToLoad).Invoke(args);
        // The video has no owning Ad, so its events go to the singleton and the owner-based code
        // below is skipped. An open video's countdown goes on at the next tick.
        continue;
      }
      if (s->loaded && s->kind == Kind::Banner && s->owner) {
        // A banner shows itself when it loads.
        s->shown = true;
        // The cast holds because only the BannerView constructor makes slots of this kind, with
        // itself as owner.
        BuildBanner(s, static_cast<BannerView&>(*s->owner));
      }
      RaiseAd(s, s->loaded ? &Ad::OnAdLoaded : &Ad::OnAdFailedToLoad, args);
      // The handler just called may have destroyed the ad.
      if (s->destroyed) continue;
    }
    if (!s->shown) continue;
    // Meaningful for interstitials and videos only; banners never set openedAt, and neither branch
    // below handles them.
    double open = now - s->openedAt;
    if (s->kind == Kind::Interstitial && s->close) {
      s->close->SetActive(open >= Settings::GetFloat("adInterstitialCloseDelay", 2.0f));
    } else if (s->kind == Kind::Video && s->countdown) {
      double length = std::max(0.0f, Settings::GetFloat("adVideoSeconds", 15.0f));
      if (!s->rewarded && open >= length) {
        // Set before the event, so the reward is raised once however long the video stays open.
        s->rewarded = true;
        s->countdown->text = "Reward earned";
        s->progress->fillAmount = 1;
        // The phone SDK reports the reward on a thread of its own.
        Reward reward{"coins", 1};
        // The handler runs off the main thread, but join makes this frame wait for it. A handler
        // must therefore not wait for work that the main thread has yet to do.
        std::thread([reward] { RewardedVideoAd::Instance().OnAdRewarded.Invoke(reward); }).join();
      } else if (!s->rewarded) {
        // Rounded up so the text never reads 0 while the reward is pending: with a length of 15,
        // 0.3 s in shows 15 and 14.2 s in shows 1.
        int left = static_cast<int>(std::ceil(length - open));
        s->countdown->text = "Reward in " + std::to_string(left) + " s";
        s->progress->fillAmount = length > 0 ? static_cast<float>(open / length) : 1;
      }
    }
  }
}

void AdNetworkDriver::Update() { Tick(); }

}  // namespace

// ---- Ads --------------------------------------------------------------------

Ad::Ad(std::string unitId) : unitId_(std::move(unitId)) {}
Ad::~Ad() = default;

// Tolerates a missing slot, since the base constructor makes none; the derived constructors do.
bool Ad::IsLoaded() const { return slot_ && slot_->loaded && !slot_->destroyed; }

BannerView::BannerView(std::string unitId, AdSize size, AdPosition position)
    : Ad(std::move(unitId)), size_(size), position_(position) {
  slot_ = std::make_shared<Slot>(Kind::Banner);
  slot_->owner = this;
  Net().Add(slot_);
}

BannerView::~BannerView() { Destroy(); }

void BannerView::LoadAd(const AdRequest&) { StartLoad(*slot_, unitId_); }

void BannerView::Show() {
  // Showing does not use a banner up: loaded stays true, so it can be hidden and shown repeatedly.
  if (slot_->destroyed || !slot_->loaded) return;
  slot_->shown = true;
  BuildBanner(slot_, *this);
  // Needed after Hide, because BuildBanner returns early when the band exists.
  if (slot_->ui) slot_->ui->SetActive(true);
}

void BannerView::Hide() {
  slot_->shown = false;
  if (slot_->ui) slot_->ui->SetActive(false);
}

// May be called more than once, and the destructor calls it too. It raises no OnAdClosed, and
// clearing owner keeps Tick from reaching a deleted view through a slot it still holds.
void BannerView::Destroy() {
  if (slot_->destroyed) return;
  slot_->destroyed = true;
  slot_->owner = nullptr;
  slot_->loaded = slot_->loading = slot_->shown = false;
  DropUi(*slot_);
}

bool BannerView::IsShown() const { return slot_->shown && slot_->ui && slot_->ui->activeInHierarchy(); }

InterstitialAd::InterstitialAd(std::string unitId) : Ad(std::move(unitId)) {
  slot_ = std::make_shared<Slot>(Kind::Interstitial);
  slot_->owner = this;
  Net().Add(slot_);
}

InterstitialAd::~InterstitialAd() { Destroy(); }

void InterstitialAd::LoadAd(const AdRequest&) { StartLoad(*slot_, unitId_); }

void InterstitialAd::Show() {
  if (slot_->destroyed || !slot_->loaded || slot_->shown) return;
  // Each load allows one showing; LoadAd must run again before the next.
  slot_->loaded = false;  // used up
  slot_->shown = true;
  slot_->openedAt = Now();
  BuildInterstitial(slot_);
  // Raised last, so handlers already find IsShowing() true and the page built.
  RaiseAd(slot_, &Ad::OnAdOpening);
}

void InterstitialAd::Destroy() {
  if (slot_->destroyed) return;
  slot_->destroyed = true;
  slot_->owner = nullptr;
  slot_->loaded = slot_->loading = slot_->shown = false;
  DropUi(*slot_);
}

bool InterstitialAd::IsShowing() const { return slot_->shown; }

// Shares the network's own video slot, so its state is the one that Tick advances.
RewardedVideoAd::RewardedVideoAd() : slot_(Net().video) {}

RewardedVideoAd& RewardedVideoAd::Instance() {
  static RewardedVideoAd* v = new RewardedVideoAd();
  return *v;
}

void RewardedVideoAd::LoadAd(const AdRequest&, const std::string& unitId) {
  if (slot_->loading) return;  // one load at a time, as the phone SDK allows
  StartLoad(*slot_, unitId);
}

bool RewardedVideoAd::IsLoaded() const { return slot_->loaded; }

void RewardedVideoAd::Show() {
  // Ignored unless a video is ready and none is open. A new load may run while one plays, because
  // LoadAd checks only loading.
  if (!slot_->loaded || slot_->shown) return;
  slot_->loaded = false;
  slot_->shown = true;
  // Must be reset for each showing, or a second video would never pay its reward.
  slot_->rewarded = false;
  slot_->openedAt = Now();
  BuildVideo(slot_);
  OnAdOpening.Invoke(AdEventArgs{});
  OnAdStarted.Invoke(AdEventArgs{});
}

bool RewardedVideoAd::IsShowing() const { return slot_->shown; }

void AdNetwork::Initialize(const std::string& appId) {
  Log::Info("ads: the desktop stand-in network starts for application ", appId, "; no ad server is contacted");
  // Only a flag for initialized() to report; loading an ad does not depend on it.
  Net().initialized = true;
}

bool AdNetwork::initialized() { return Net().initialized; }

// Returns the network to its starting state without destroying the ads: their slots stay
// registered and can load again. The video singleton's handlers are removed, while those of
// banners and interstitials are kept.
void AdNetwork::Reset() {
  Network& n = Net();
  for (const auto& s : n.Live()) {
    s->loading = s->loaded = s->shown = s->rewarded = false;
    DropUi(*s);
  }
  auto& v = RewardedVideoAd::Instance();
  for (auto* e :
       {&v.OnAdLoaded, &v.OnAdFailedToLoad, &v.OnAdOpening, &v.OnAdStarted, &v.OnAdClosed, &v.OnAdLeavingApplication})
    e->Clear();
  // Cleared apart from the list above because it carries a Reward and so has a different type.
  v.OnAdRewarded.Clear();
  // This also removes the driver; the next StartLoad makes a new root, and ticking resumes.
  if (GameObject* g = n.root.get(); g && Engine::Current()) Engine::Current()->Destroy(g);
  n.root = nullptr;
  // Makes the next fill decision read adSeed again, so a fixed seed repeats its sequence from the
  // start.
  n.seeded = false;
  n.initialized = false;
}

}  // namespace ib::ads
