// Linked into every test of the thread checker's build (cmake/TovraTest.cmake): OpenCV's
// parallel loops run on the calling thread instead of its TBB pool. The pool is not built
// for the checker, so how it hands work back (and so why a cascade may be destroyed after a
// search) is invisible to it, and it reports the destruction as a race on a stack it cannot
// restore. Our own threads, which are what these tests check, are unchanged; without the
// checker the pool is used as in the viewer.
#include <opencv2/core/utility.hpp>

namespace
{

#if defined(__SANITIZE_THREAD__)
const bool kSerialPool = [] {
    cv::setNumThreads(1);
    return true;
}();
#endif

} // namespace
