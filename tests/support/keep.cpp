// Anchors the test-support library when no helper sources exist yet.
namespace wh_test_support {
int anchor() { return 0; }
}  // namespace wh_test_support
