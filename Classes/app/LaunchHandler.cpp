// Launch sequence and background/foreground handling.
#include "app/LaunchHandler.h"

#include "app/Settings.h"
#include "app/ZunoLounch.h"
#include "engine/audio/audio_engine.h"
#include "engine/res/file_utils.h"
#include "engine/scene/director.h"
#include "engine/scene/glview.h"
#include "engine/sched/scheduler.h"
#include "platform/Analytics.h"
#include "platform/ZunoHelper.h"
#include "sns/CSNSConfig.h"
#include "store/ConfigureReader.h"

using namespace engine;

// Brings the app up in onLaunched, then passes background and foreground changes on to the engine,
// analytics and audio. The launch sets up the view, the resource search paths and the config
// before it builds the splash scene, and runs that scene as its last step. It also starts a
// repeating analytics tick that works on a raw delegate pointer. The destructor therefore
// unschedules the tick before it drops the reference.
LaunchHandler::~LaunchHandler() {
    if (!analyticsDelegate_) return;
    Director::getInstance()->getScheduler()->forgetTarget(analyticsDelegate_);
    analyticsDelegate_->release();
}

void LaunchHandler::requestSurfaceAttributes() { GLView::setGLContextAttrs({8, 8, 8, 8, 24, 8}); }

bool LaunchHandler::onLaunched() {
    Director* director = Director::getInstance();
    GLView* view = director->getOpenGLView();
    // A view that the platform has already attached is kept; the 600 x 900 one is made only when
    // there is none.
    if (!view) {
        view = GLView::createWithRect("My Game", Rect(0, 0, 600, 900));
        director->setOpenGLView(view);
        view->setFrameSize(600, 900);
    }
    view->setDesignResolutionSize(640, 1136, ResolutionPolicy::NO_BORDER);
    director->setDisplayStats(false);
    director->setAnimationInterval(1.0 / 60);

    FileUtils* files = FileUtils::getInstance();
    files->addSearchPath(files->getWritablePath());
    for (const char* path : {"res", "fonts", "music", "roles"}) files->addSearchPath(path);

    CSNSConfig::GetInstance()->InitConfig();
    ZunoHelper::getInstance()->postData();

    Scene* splash = ZunoLounch::createScene();

    AnalyticsDelegate* delegate = AnalyticsDelegate::create();
    // The scheduled lambda captures a bare pointer, so this reference keeps the delegate alive
    // between ticks.
    delegate->retain();
    analyticsDelegate_ = delegate;
    // The delegate is also the scheduler target, which is how forgetTarget finds this callback in
    // the destructor.
    director->getScheduler()->schedule([delegate](float dt) { delegate->tick(dt); }, delegate, 0,
                                       Scheduler::kRepeatForever, 0, false, "analyticsTick");
    AnalyticsSdk::getInstance()->startWithAppKey(settings::analyticsAppKey().c_str(), nullptr);

    director->runWithScene(splash);
    return true;
}

void LaunchHandler::onEnterBackground() {
    Director::getInstance()->stopAnimation();
    AnalyticsSdk::getInstance()->applicationDidEnterBackground();
    AudioEngine::getInstance()->pauseBackgroundMusic();
    ConfigureReader::getInstance()->pushHandle();
}

void LaunchHandler::onEnterForeground() {
    Director::getInstance()->startAnimation();
    AnalyticsSdk::getInstance()->applicationWillEnterForeground();
    // Going to the background pauses the music whatever the setting, so the setting is checked
    // here before resuming.
    if (ConfigureReader::getInstance()->soundOn) AudioEngine::getInstance()->resumeBackgroundMusic();
}
