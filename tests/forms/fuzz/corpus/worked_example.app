-- VeQ Application for ANSi Artist
-- Wednesday June 15, 1994

[- General User Info -]
Handle: Pixel Moth
Real Name: Sam Sample
City: Springfield  State: IL  Zip Code: 12345
Phone Number: 555-555-0147  Data Number: 555-555-0148
Years BBSing: 4
Best time to call: Evenings after 8 pm
Current Affils: None
Past Affils: Two small groups
3 Vouchers: Alpha One
            Beta Two
            Gamma Three
3 Boards: First Board
          Second Board
          Third Board

[- ANSi Artist Info -]
Years Drawing: 3
Programs Used: Text paint programs
Specialties: Logos and fonts
Animations: Yes
1OO+ Line Ansis: No
Rated Ability: 7

 -*- VeQ ANSi/VGA DESiGN '94 -*-
VeQApplicationGeneratorV1.21
