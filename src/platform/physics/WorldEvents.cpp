// The physics world: touching pairs and the dispatch of their events.
#include "World.h"

#include <algorithm>

namespace ib::physics {
namespace {

// Keeps one Pair for two touching colliders, however many of their fixtures touch, and turns
// Box2D's contact reports into enter, stay and exit callbacks. BeginContact and EndContact count
// contacts and queue events; DispatchStep delivers them, triggers before collisions, and follows
// each queue with its stays. Exits that arise outside a step go through FlushImmediate. Events
// hold a pair's key and serial instead of a pointer, so one whose pair is gone or replaced is
// dropped. Deliver sets up the receivers and Run calls them, with its progress kept in the
// Delivery so that a nested call can finish it.
uint64_t PairKey(unsigned a, unsigned b) {
  if (a > b) std::swap(a, b);
  return (static_cast<uint64_t>(a) << 32) | b;
}

}  // namespace

Pair* World::Lookup(uint64_t key) {
  auto it = pairIndex_.find(key);
  return it == pairIndex_.end() ? nullptr : &pairs_[it->second];
}

// Takes the colliders in either order, since the key puts the smaller serial first: 7 and 3 give
// the same key as 3 and 7. Detached colliders are turned away, as their serials belong to the
// past.
const Pair* World::FindPair(const Collider2D* a, const Collider2D* b) const {
  if (!a || !b || !a->attached_ || !b->attached_) return nullptr;
  auto it = pairIndex_.find(PairKey(a->serial_, b->serial_));
  return it == pairIndex_.end() ? nullptr : &pairs_[it->second];
}

int World::touchingPairs() const {
  int n = 0;
  for (const Pair& p : pairs_) n += p.alive && p.touching > 0;
  return n;
}

// The collider with the smaller serial is always side a, whichever fixture Box2D names first. The
// fixtures are swapped along with the colliders, so that bodyA stays the body of a.
Pair* World::GetOrMakePair(Collider2D* a, Collider2D* b, b2Fixture* fa, b2Fixture* fb) {
  if (a->serial_ > b->serial_) {
    std::swap(a, b);
    std::swap(fa, fb);
  }
  uint64_t key = PairKey(a->serial_, b->serial_);
  if (Pair* p = Lookup(key)) return p;
  uint32_t slot;
  if (!freePairs_.empty()) {
    slot = freePairs_.back();
    freePairs_.pop_back();
  } else {
    slot = static_cast<uint32_t>(pairs_.size());
    pairs_.emplace_back();
  }
  // A reused slot still holds the former pair's values, so a field added to Pair needs its
  // starting value set here.
  Pair& p = pairs_[slot];
  p.a = a;
  p.b = b;
  p.bodyA = fa->GetBody();
  p.bodyB = fb->GetBody();
  // Copied now because Unlink clears attachedBody_ before the exit is delivered.
  p.rbA = a->attachedBody_;
  p.rbB = b->attachedBody_;
  p.objA = a->gameObject();
  p.objB = b->gameObject();
  p.bodyObjA = p.rbA ? p.rbA->gameObject() : nullptr;
  p.bodyObjB = p.rbB ? p.rbB->gameObject() : nullptr;
  // Unlink gives these slots back for reuse, so they may be read only while the pair is touching,
  // as stays do.
  p.hearA = a->hearSlot_;
  p.hearB = b->hearSlot_;
  p.key = key;
  // Tells this pair from a later one between the same colliders, which has the same key.
  p.serial = nextPairSerial_++;
  p.touching = 0;
  p.alive = true;
  p.entered = false;
  p.trigger = fa->IsSensor() || fb->IsSensor();
  triggerPairs_ += p.trigger;
  p.enterStep = 0;
  p.enterRelative = {};
  p.contacts.clear();
  pairIndex_[key] = slot;
  return &p;
}

// Expects a live pair, since a second call would lower triggerPairs_ twice. The slot is kept for
// reuse and pairs_ does not shrink, so the indices held in pairIndex_ stay right.
void World::RemovePair(Pair* p) {
  triggerPairs_ -= p->trigger;
  p->alive = false;
  p->contacts.clear();
  auto it = pairIndex_.find(p->key);
  if (it != pairIndex_.end()) {
    freePairs_.push_back(it->second);
    pairIndex_.erase(it);
  }
}

void World::BeginContact(b2Contact* contact) {
  b2Fixture* fa = contact->GetFixtureA();
  b2Fixture* fb = contact->GetFixtureB();
  Collider2D* ca = ColliderOf(fa);
  Collider2D* cb = ColliderOf(fb);
  if (!ca || !cb) return;
  Pair* p = GetOrMakePair(ca, cb, fa, fb);
  p->contacts.push_back({contact, fa->GetShape(), fb->GetShape(), ca != p->a, fa->GetType() == b2Shape::e_circle,
                         fb->GetType() == b2Shape::e_circle});
  // Only the first contact makes an enter. A collider of two pieces landing on a floor counts 1,
  // then 2, and queues one event.
  if (p->touching++ == 0) {
    // Read now because Box2D has not yet solved the new contact. With A at rest and B falling at
    // (0, -5) this gives (0, -5), the velocity of B seen from A.
    const b2Vec2& va = p->bodyA->GetLinearVelocity();
    const b2Vec2& vb = p->bodyB->GetLinearVelocity();
    p->enterRelative = {vb.x - va.x, vb.y - va.y};
    (p->trigger ? triggerEvents_ : collisionEvents_).push_back({p->key, p->serial, Enter});
  }
}

// Finds nothing to do for a pair that was already removed or a contact the pair does not hold.
void World::EndContact(b2Contact* contact) {
  Collider2D* ca = ColliderOf(contact->GetFixtureA());
  Collider2D* cb = ColliderOf(contact->GetFixtureB());
  if (!ca || !cb) return;
  Pair* p = Lookup(PairKey(ca->serial_, cb->serial_));
  if (!p) return;
  size_t i = 0;
  while (i < p->contacts.size() && p->contacts[i].k != contact) ++i;
  if (i == p->contacts.size()) return;
  p->contacts.SwapRemove(i);
  if (--p->touching == 0) {
    Event e{p->key, p->serial, Exit};
    // Within a step the exit joins the same queue as the enters, which keeps their order. Outside
    // a step it goes to FlushImmediate instead.
    if (inStep_)
      (p->trigger ? triggerEvents_ : collisionEvents_).push_back(e);
    else
      immediate_.push_back(e);
  }
}

// Box2D chooses which fixture comes first, so the ignore table has to hold the same answer for
// [a][b] and [b][a].
bool World::ShouldCollide(b2Fixture* fa, b2Fixture* fb) {
  if (BothFallen(fa, fb)) return false;
  Collider2D* ca = ColliderOf(fa);
  Collider2D* cb = ColliderOf(fb);
  if (!ca || !cb) return true;
  return !ignore[ca->builtLayer_][cb->builtLayer_];
}

// Delivers the exits queued outside a step. A callback may detach further colliders; a nested call
// returns at once, and this loop reaches the added events because it reads the size on each pass.
void World::FlushImmediate() {
  if (flushing_ || immediate_.empty()) return;
  flushing_ = true;
  ++dispatchDepth_;
  for (size_t i = 0; i < immediate_.size(); ++i) {
    // A copy, because a callback may add to immediate_ and move its storage.
    Event e = immediate_[i];
    Pair* p = Lookup(e.key);
    if (!p || p->serial != e.serial || p->touching > 0) continue;
    FinishDeliveriesOf(p);
    // A pair removed before its enter was delivered gets no exit either; its queued enter then
    // finds no pair.
    if (p->entered) Deliver(p, Exit);
    // Looked up again, since the callbacks may have removed the pair or put another in its slot.
    p = Lookup(e.key);
    if (p && p->serial == e.serial && p->touching == 0) RemovePair(p);
  }
  immediate_.clear();
  flushing_ = false;
  // Only the outermost dispatch clears the list, as the Run loops of outer ones still check
  // against it.
  if (--dispatchDepth_ == 0) destroyedDuringDispatch_.clear();
}

// Delivers the step's events in two passes, triggers and then collisions. In each pass the queued
// enters and exits come before the stays.
void World::DispatchStep() {
  ++dispatchDepth_;
  for (int pass = 0; pass < 2; ++pass) {
    bool trigger = pass == 0;
    std::vector<Event>& queue = trigger ? triggerEvents_ : collisionEvents_;
    for (size_t i = 0; i < queue.size(); ++i) DeliverQueued(queue[i]);
    queue.clear();
    const size_t n = trigger && triggerPairs_ == 0 ? 0 : pairs_.size();
    const unsigned stayBit = 1u << (trigger ? kTriggerStay : kCollisionStay);
    auto stays = [&](const Pair& p) {
      // A pair that entered in this step gets its first stay in the next one.
      return p.alive && p.trigger == trigger && p.entered && p.touching > 0 && p.enterStep != step_;
    };
    // Nobody on either side listens for stays: the usual case, decided without a call.
    auto unheard = [&](const Pair& p) {
      const Hears& ha = hears_[p.hearA];
      const Hears& hb = hears_[p.hearB];
      // Masks from an earlier step prove nothing, so such a pair goes on to Deliver, which brings
      // them up to date with HearMask.
      return ha.step == step_ && hb.step == step_ && !((ha.own | ha.body | hb.own | hb.body) & stayBit);
    };
    // What a stay reads lies scattered (the notes, the bodies, the contacts,
    // their fixtures); it is asked for a few pairs ahead, one link of the
    // chain at a time, from the pairs as they are at that moment.
    for (size_t i = 0; i < n; ++i) {
      if (i + 24 < n) Prefetch(&pairs_[i + 24], sizeof(Pair));
      if (i + 12 < n && stays(pairs_[i + 12])) {
        const Pair& q = pairs_[i + 12];
        Prefetch(&hears_[q.hearA], sizeof(Hears));
        Prefetch(&hears_[q.hearB], sizeof(Hears));
        if (!q.contacts.more().empty())
          Prefetch(q.contacts.more().data(), q.contacts.more().size() * sizeof(PairContact));
      }
      if (i + 6 < n && stays(pairs_[i + 6]) && !unheard(pairs_[i + 6])) {
        const Pair& q = pairs_[i + 6];
        Prefetch(q.bodyA, sizeof(b2Body));
        Prefetch(q.bodyB, sizeof(b2Body));
        // Trigger callbacks receive only the other collider, so their contact data is not fetched.
        if (!trigger)
          for (size_t c = 0; c < q.contacts.size(); ++c) {
            const PairContact& e = q.contacts[c];
            Prefetch(e.k->GetManifold(), sizeof(b2Manifold));
            if (e.circleA) Prefetch(e.shapeA, sizeof(b2CircleShape));
            if (e.circleB) Prefetch(e.shapeB, sizeof(b2CircleShape));
          }
      }
      Pair& p = pairs_[i];
      // Asked afresh, since callbacks for earlier pairs may have ended this one after it was
      // prefetched.
      if (!stays(p) || unheard(p)) continue;
      // Pairs at rest get no stays while both bodies sleep; one awake body is enough.
      if (!p.bodyA->IsAwake() && !p.bodyB->IsAwake()) continue;
      Deliver(&p, Stay);
    }
  }
  if (--dispatchDepth_ == 0) destroyedDuringDispatch_.clear();
}

// Delivers one queued enter or exit, judged by the state of the pair now. If it parted and touched
// again within the step, its exit finds it touching and its enter finds it entered, so neither is
// sent.
void World::DeliverQueued(const Event& e) {
  Pair* p = Lookup(e.key);
  if (!p || p->serial != e.serial) return;
  if (e.kind == Enter) {
    if (p->entered) return;
    // Set before the call, so that a callback which ends the pair still gets its exit sent by
    // FlushImmediate.
    p->entered = true;
    p->enterStep = step_;
    Deliver(p, Enter);
    return;
  }
  if (p->touching > 0) return;  // still touching through another piece
  if (p->entered) Deliver(p, Exit);
  p = Lookup(e.key);
  if (p && p->serial == e.serial && p->touching == 0) RemovePair(p);
}

// Compares addresses only and does not look into the objects, which may already be destroyed.
bool World::Gone(GameObject* const* watch, int n) const {
  for (GameObject* d : destroyedDuringDispatch_)
    for (int i = 0; i < n; ++i)
      if (watch[i] == d) return true;
  return false;
}

// Describes the contact as one side sees it: collider is the other side's and otherCollider the
// receiver's own.
void World::FillCollision(Pair* p, bool sideA, EventKind kind, Collision2D& out) {
  Collider2D* own = sideA ? p->a : p->b;
  Collider2D* other = sideA ? p->b : p->a;
  out.collider = other;
  out.otherCollider = own;
  Rigidbody2D* otherBody = sideA ? p->rbB : p->rbA;
  out.rigidbody = otherBody;
  out.otherRigidbody = sideA ? p->rbA : p->rbB;
  GameObject* otherBodyObj = sideA ? p->bodyObjB : p->bodyObjA;
  out.gameObject = otherBody ? otherBodyObj : (sideA ? p->objB : p->objA);
  out.contacts.clear();
  // An enter uses the velocity noted by BeginContact, a stay the present one, and an exit the last
  // of these.
  Vector2 rel = p->enterRelative;
  if (kind == Stay) {
    const b2Vec2& va = p->bodyA->GetLinearVelocity();
    const b2Vec2& vb = p->bodyB->GetLinearVelocity();
    rel = {vb.x - va.x, vb.y - va.y};
    p->enterRelative = rel;  // the last known, for the exit
  }
  // The stored value is B minus A, which is right for a receiver on side A; for side B the sign is
  // turned.
  out.relativeVelocity = sideA ? rel : -rel;
  if (kind == Exit) return;
  // The points wait for a receiver that looks at them; their count is the manifolds'.
  size_t count = 0;
  for (size_t c = 0; c < p->contacts.size(); ++c) count += p->contacts[c].k->GetManifold()->pointCount;
  ContactPoints2D& points = out.contacts;
  // A set world_ marks the points as not yet worked out; ContactPoints2D::Fill clears it when it
  // does so.
  points.world_ = this;
  points.pair_ = p;
  points.sideA_ = sideA;
  points.count_ = count;
}

// Works out the contact points from the live manifolds for one side of the pair, so the pair and
// its contacts must still exist.
void World::FillContacts(const Pair* p, bool sideA, std::vector<ContactPoint2D>& out) const {
  Collider2D* own = sideA ? p->a : p->b;
  Collider2D* other = sideA ? p->b : p->a;
  out.clear();
  for (size_t c = 0; c < p->contacts.size(); ++c) {
    const PairContact& e = p->contacts[c];
    // What b2Contact::GetWorldManifold works out, from the pair's bodies.
    const b2Body* bodyA = e.flipped ? p->bodyB : p->bodyA;
    const b2Body* bodyB = e.flipped ? p->bodyA : p->bodyB;
    const b2Manifold* m = e.k->GetManifold();
    b2WorldManifold wm;
    wm.Initialize(m, bodyA->GetTransform(), PairContact::Radius(e.shapeA, e.circleA), bodyB->GetTransform(),
                  PairContact::Radius(e.shapeB, e.circleB));
    int count = m->pointCount;
    // The manifold's normal points from its fixture A to B; ours from the other collider to the receiver.
    bool ownIsA = sideA != e.flipped;
    Vector2 n = ownIsA ? Vector2{-wm.normal.x, -wm.normal.y} : Vector2{wm.normal.x, wm.normal.y};
    for (int i = 0; i < count; ++i) out.push_back({{wm.points[i].x, wm.points[i].y}, n, other, own});
  }
}

// Works out the points that receivers have not looked at yet. This has to happen before the
// manifolds they depend on change or go away.
void World::FillPendingContacts() {
  for (Delivery* d : deliveries_)
    if (d->col && d->col->contacts.world_) d->col->contacts.points();
}

void World::Deliver(Pair* p, EventKind kind) {
  // Relies on Enter, Stay and Exit having the same order as the trigger and collision callbacks.
  const Callback callback =
      static_cast<Callback>((p->trigger ? kTriggerEnter : kCollisionEnter) + static_cast<int>(kind));
  const unsigned bit = 1u << callback;
  // Most pairs have no receiver that implements the callback (two strokes
  // resting on each other): nothing to build, nothing to call. Stays use what
  // the receivers implemented when the step began; enters and exits look
  // again, for components added since.
  bool skip[4] = {false, false, false, false};
  if (kind == Stay) {
    const Hears& ha = hears_[p->hearA].step == step_ ? hears_[p->hearA] : HearMask(p->a);
    const Hears& hb = hears_[p->hearB].step == step_ ? hears_[p->hearB] : HearMask(p->b);
    if (!((ha.own | ha.body | hb.own | hb.body) & bit)) return;
    skip[0] = !(ha.own & bit);
    skip[1] = !(ha.body & bit);
    skip[2] = !(hb.own & bit);
    skip[3] = !(hb.body & bit);
  }
  // Receivers: each collider's object, then its body's object where that
  // differs (as they were when the pair began: a collider leaving the world
  // has already left its body when its exits go out).
  Delivery d;
  d.p = p;
  d.serial = p->serial;
  d.kind = kind;
  d.targets[0] = p->objA;
  d.targets[1] = p->bodyObjA != p->objA ? p->bodyObjA : nullptr;
  d.targets[2] = p->objB;
  d.targets[3] = p->bodyObjB != p->objB ? p->bodyObjB : nullptr;
  d.others[0] = d.others[1] = p->b;
  d.others[2] = d.others[3] = p->a;
  d.trigger = p->trigger;
  d.callback = callback;
  // The search comes before the Collision2D is filled, so an event without a receiver costs no
  // more than this look.
  if (kind != Stay) {
    const Overrides& overrides = Overrides::Get();
    bool heard = false;
    for (int t = 0; t < 4 && !heard; ++t)
      if (GameObject* go = d.targets[t])
        for (const auto& c : go->components())
          if (overrides.Has(c.get(), callback)) {
            heard = true;
            break;
          }
    if (!heard) return;
  }
  for (int t = 0; t < 4; ++t) d.skip[t] = skip[t];
  if (!d.trigger) {
    while (collisionPool_.size() <= deliveries_.size()) collisionPool_.push_back(std::make_unique<Collision2D>());
    // Each nesting level has its own object: an outer delivery uses entry 0 and one started from
    // its callback uses entry 1, so the outer receiver's data is not overwritten.
    d.col = collisionPool_[deliveries_.size()].get();
    FillCollision(p, true, kind, *d.col);
  }
  // Listed only while Run is at work, because d lives on this stack frame.
  deliveries_.push_back(&d);
  Run(d);
  deliveries_.pop_back();
}

// Calls the receivers in order, side A before side B. Progress is kept in d, so a nested Run can
// take over from inside a callback; the outer loop then sees done and stops.
void World::Run(Delivery& d) {
  const Overrides& overrides = Overrides::Get();
  GameObject* watch[4];
  // Empty places are filled with the same side's collider object: i & 2 turns 1 into 0 and 3 into
  // 2.
  for (int i = 0; i < 4; ++i) watch[i] = d.targets[i] ? d.targets[i] : d.targets[i & 2];
  while (!d.done && d.target < 4) {
    GameObject* go = d.targets[d.target];
    // The size is read on each pass, since a callback may add or remove components.
    if (!go || d.skip[d.target] || d.component >= go->components().size()) {
      ++d.target;
      d.component = 0;
      continue;
    }
    if (!d.trigger && d.target >= 2 && !d.flipped) {
      // The same contact seen from the other side.
      Collision2D& col = *d.col;
      std::swap(col.collider, col.otherCollider);
      std::swap(col.rigidbody, col.otherRigidbody);
      // Side B now sees side A as the other one, so this is A's body object or, without a body,
      // A's own.
      col.gameObject = d.p->rbA ? d.p->bodyObjA : d.targets[0];
      col.relativeVelocity = -col.relativeVelocity;
      if (col.contacts.world_) {
        col.contacts.sideA_ = !col.contacts.sideA_;  // not looked at yet: worked out from this side
      } else {
        for (ContactPoint2D& cp : col.contacts) {
          std::swap(cp.collider, cp.otherCollider);
          cp.normal = -cp.normal;
        }
      }
      d.flipped = true;
    }
    // The index moves on before the call, so a nested Run starts with the next component instead
    // of calling this one twice.
    Component* c = go->components()[d.component++].get();
    if (!overrides.Has(c, d.callback)) continue;
    size_t destroyedBefore = destroyedDuringDispatch_.size();
    Collider2D* other = d.others[d.target];
    if (d.trigger) {
      if (d.kind == Enter)
        c->OnTriggerEnter2D(other);
      else if (d.kind == Stay)
        c->OnTriggerStay2D(other);
      else
        c->OnTriggerExit2D(other);
    } else {
      if (d.kind == Enter)
        c->OnCollisionEnter2D(*d.col);
      else if (d.kind == Stay)
        c->OnCollisionStay2D(*d.col);
      else
        c->OnCollisionExit2D(*d.col);
    }
    // Once a watched object is destroyed the remaining receivers are skipped.
    if (destroyedDuringDispatch_.size() != destroyedBefore && Gone(watch, 4)) break;
  }
  d.done = true;
}

// The serial is compared as well, since the slot of an ended pair may hold another one by now.
void World::FinishDeliveriesOf(const Pair* p) {
  // A callback is taking this pair out of the world while its enter or stay
  // is under way: the remaining receivers get it first, so that every
  // receiver hears the exit after the enter.
  for (Delivery* d : deliveries_)
    if (d->p == p && d->serial == p->serial && !d->done && d->kind != Exit) Run(*d);
}

}  // namespace ib::physics

namespace ib {

void ContactPoints2D::Fill() const {
  const physics::World* w = world_;
  // Cleared to mark the points as worked out, so FillPendingContacts and Run treat them as plain
  // values from here on.
  world_ = nullptr;
  w->FillContacts(pair_, sideA_, points_);
}

}  // namespace ib
