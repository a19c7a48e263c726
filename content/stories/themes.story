# The themes of the home page, in the order the page lists them. A theme's
# stories play the sound play list of its name in lower case (forest,
# seaside, farm), so every theme needs one in assets/sounds/lists.
theme: Forest
theme: Seaside
theme: Farm
