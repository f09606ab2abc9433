// SPDX-License-Identifier: Apache-2.0
#include "app/components/AsyncImageView.h"

#include "app/olderclient/ImageLoader.h"

namespace brenvold {

// Shows a picture fetched by URL, or a named placeholder when there is no URL. loadImage() notes
// the awaited URL in iconIdentifier and passes this view to the loader; a picture not available at
// once arrives later through imageLoaded(), which accepts it only if the identifier still matches.
const std::shared_ptr<platform::ui::ActivityIndicatorView>& AsyncImageView::iconRefresherView() {
  if (!iconRefresherView_) iconRefresherView_ = std::make_shared<platform::ui::ActivityIndicatorView>();
  return iconRefresherView_;
}

void AsyncImageView::loadImage(const std::optional<std::string>& url,
                               const std::optional<std::string>& placeholderImageName) {
  if (url && !url->empty()) {
    // Set before the loader is asked, so a delivery made during the call would already match.
    iconIdentifier = url;
    auto image = ImageLoader::instance().loadImageWithURL(*url, this);
    // A null image is set too, which clears the previous picture of a reused view.
    setImage(image);
    if (!image) iconRefresherView()->startAnimating();
    return;
  }
  auto placeholder = placeholderImageName ? platform::ui::Image::named(*placeholderImageName) : nullptr;
  // Replaces any earlier URL even when no placeholder exists, so a late picture for that URL is
  // turned away by imageLoaded().
  iconIdentifier = placeholder ? placeholderImageName : std::nullopt;
  setImage(placeholder);
}

bool AsyncImageView::imageLoaded(const platform::ui::ImagePtr& image, const std::string& url) {
  // A reused view still hears the URLs it showed before; only the awaited one counts.
  if (iconIdentifier != url) return false;
  setImage(image);
  return true;
}

void AsyncImageView::awakeFromNib() {
  layer().borderWidth = 1;
  layer().borderColor = platform::Color::black().withAlpha(0.1);
  layer().cornerRadius = 17;
}

}  // namespace brenvold
