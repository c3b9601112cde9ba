#pragma once
/// How the ball and the nets reach a character, without knowing its class: the
/// ball's zones say when it comes within (or leaves) the reach of a shot or a
/// header, and a net asks whether the character would head it now. Each
/// character keeps the flags in its own fields (`canShoot`, `canShootAI`,
/// `canHead`); this only names who writes and who reads them.
namespace kick {

class BallReach {
 public:
  /// The ball came within (on) or left (off) reach of a shot.
  virtual void SetShotReach(bool on) = 0;
  /// The same for a header.
  virtual void SetHeadReach(bool on) = 0;
  /// Whether a header would land now.
  virtual bool headReach() const = 0;

 protected:
  BallReach() = default;
  BallReach(const BallReach&) = default;
  BallReach& operator=(const BallReach&) = default;
  ~BallReach() = default;
};

}  // namespace kick
