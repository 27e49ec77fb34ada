// The same jobs done by OpenCV on one thread, each in one call over all 128 lines.

#include <opencv2/imgproc.hpp>

#include "bench/jobs.h"

namespace pelmo::bench {

Run opencv_run(const Job& job, Workload& work) {
  // Turns off OpenCV's threading for the whole process.
  cv::setNumThreads(0);
  // Only jobs of whole lines on a 2D image, where one call does the same work.
  const bool comparable = job.length == line_length &&
                          (job.image == Image::flat || job.image == Image::flat_wide_pitch ||
                           job.image == Image::flat_4096 || job.image == Image::flat_8192);
  // An empty Run leaves the OpenCV column a dash.
  if (!comparable) return {};

  const cv::Size size(line_length, line_count);
  const ImageDescriptor& texels = work.image_of(job);
  // Wraps the texels without copying; the const_cast is needed because Mat takes a plain pointer,
  // and the row write stores through it.
  const cv::Mat image(image_size, image_size, CV_8U, const_cast<std::uint8_t*>(texels.data),
                      std::size_t(texels.row_pitch));
  const auto floats = [&](float* first) { return cv::Mat(size, CV_32F, first); };

  const AddressMode mode = job.sampler.address_mode;
  const int border = mode == AddressMode::clamp_edge     ? cv::BORDER_REPLICATE
                     : mode == AddressMode::clamp_repeat ? cv::BORDER_WRAP
                                                         : cv::BORDER_CONSTANT;
  const int filter =
      job.sampler.filter_mode == FilterMode::linear ? cv::INTER_LINEAR : cv::INTER_NEAREST;
  // Its texel centres are whole numbers.
  const cv::Point2f start(job.origin[0] - 0.5f, job.origin[1] - 0.5f);

  Points& points = work.points_of(job);

  // getRectSubPix takes the patch's centre: 699.8 + 255.5 = 955.3 across and 100.3 + 63.5 = 163.8
  // down. The job is known by name alone, so renaming it would send it to warpAffine.
  if (job.name == "shift") {
    const cv::Point2f centre = start + cv::Point2f(line_length - 1, line_count - 1) / 2;
    return [=, out = cv::Mat()]() mutable { cv::getRectSubPix(image, size, centre, out, CV_32F); };
  }
  switch (job.kind) {
    case Kind::array_read:
      return [=, out = cv::Mat(),
              map = cv::Matx23d(job.step[0], job.next_line[0], start.x, job.step[1],
                                job.next_line[1], start.y)]() mutable {
        // WARP_INVERSE_MAP says that the matrix already leads from output to image. In the job
        // halve, pixel (3, 2) reads x = 2 * 3 + 699.8 = 705.8 and y = 2 + 100.3 = 102.3.
        cv::warpAffine(image, out, map, size, filter | cv::WARP_INVERSE_MAP, border);
      };
    case Kind::single_read:
    case Kind::read4:
    case Kind::read8:
      return
          [=, out = cv::Mat(), x = floats(points.x.data()), y = floats(points.y.data())]() mutable {
            cv::remap(image, out, x, y, filter, border);
          };
    case Kind::row_write:
      return [colours = floats(work.colours.data()),
              rows = image(cv::Rect({int(start_x), int(start_y)}, size))]() mutable {
        // `rows` has the right size and type already, so convertTo keeps its buffer and the bytes
        // land in the image.
        colours.convertTo(rows, CV_8U, 255);
      };
    default: return {};
  }
}

}  // namespace pelmo::bench
