#pragma once
// Every preference key of the game in one place. Composed keys are built by
// DataMgr (stars, items, chips, reward boxes) or by the part that owns them.
namespace ib::PrefKeys {

// Read and written through DataMgr.
inline constexpr const char* maxLevelKey = "maxLevelKey";
inline constexpr const char* levelStarPrefix = "level_";      ///< + chap + "_" + level
inline constexpr const char* rwardBoxPrefix = "rwardboxkey";  ///< + chap
inline constexpr const char* catagory = "catagory";           ///< "_" cate "_" index [ "_" "LimitTime" ]
inline constexpr const char* catagoryItem = "catagoryitem";   ///< "_" cate
inline constexpr const char* catagoryChip = "catagoryChip";   ///< "_" cate "_" index
inline constexpr const char* coin = "coin";
inline constexpr const char* idea = "idea";
inline constexpr const char* evaluation = "evaluation";  ///< alone; + levelName for per-level offers
inline constexpr const char* sendLogKey = "sendLogKey";
inline constexpr const char* rwardBoxStarKey = "rwardBoxStarKey";
inline constexpr const char* ballScoreKey = "ballScoreKey";
inline constexpr const char* ballTimeKey = "ballTimeKey";
inline constexpr const char* testABKey = "testABKey";
inline constexpr const char* LastGetLimitTime = "LastGetLimitTime";
inline constexpr const char* TodayGetLimitCount = "TodayGetLimitCount";

// Owned by other parts of the game.
inline constexpr const char* heightShootCountKey = "heightShootCountKey";
inline constexpr const char* nowIceChallengeLevel = "nowIceChallengeLevel";
inline constexpr const char* MaxIceLevelKey = "MaxIceLevelKey";
inline constexpr const char* isLockChallgeLevelKey = "isLockChallgeLevelKey";
inline constexpr const char* lastPlayLevelNameKey = "lastPlayLevelNameKey";
inline constexpr const char* giftOpenTimeKey = "giftOpenTimeKey";
inline constexpr const char* giftKeyHour = "giftKeyHour";
inline constexpr const char* nickNmaeKey = "nickNmaeKey";
inline constexpr const char* iconKey = "iconKey";
inline constexpr const char* anonymity = "anonymity";
inline constexpr const char* levelScoreKey = "levelScoreKey";  ///< "_" chap "_" level
inline constexpr const char* firstHiteChange = "firstHiteChange";
inline constexpr const char* laterGameTimeKey = "laterGameTimeKey";
inline constexpr const char* isMute = "isMute";
inline constexpr const char* isShake = "isShake";
inline constexpr const char* useoffset = "useoffset";
inline constexpr const char* offsetx = "offsetx";
inline constexpr const char* offsety = "offsety";
inline constexpr const char* offsetdeflection = "offsetdeflection";
inline constexpr const char* lastcontinue = "lastcontinue";
inline constexpr const char* notificationLogin = "notification_login";  ///< + NotificationType name

}  // namespace ib::PrefKeys
